// Orientation: sheets drawn upright at 0.6 px per template unit, then turned, must come back
// upright; scores decide between the two candidate turns as the rules say.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "tests/support/Foto.h"

namespace omr {
namespace {

constexpr int32_t kBlanco = 0xFFFFFF;
constexpr double kEscala = 0.6;

struct Caja {
  double cx, cy, w, h;  // template units: centre and size
};

// Page 1000 x 1400 units at kEscala; a pixel is black when its position falls in a box.
Imagen Pintar(const std::vector<Caja>& cajas) {
  const int32_t w = 600, h = 840;
  Imagen img(w, h);
  int32_t* px = img.PixelesMut();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double u = x / kEscala, v = y / kEscala;
      bool negro = false;
      for (const Caja& c : cajas)
        negro = negro || (std::abs(u - c.cx) < c.w / 2 && std::abs(v - c.cy) < c.h / 2);
      px[size_t(x) + size_t(y) * w] = negro ? 0 : kBlanco;
    }
  return img;
}

std::vector<Caja> Marcas() {
  return {{40, 40, 20, 20}, {960, 40, 20, 20}, {960, 1360, 20, 20}, {40, 1360, 20, 20}};
}

std::vector<double> FilasCada(double desde, double paso, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(desde + paso * i);
  return v;
}

Plantilla Base() {
  Plantilla p;
  p.page_width = 1000;
  p.page_height = 1400;
  p.reg_size = 20;
  return p;
}

OmrReader Lector(const Imagen& img) {
  OmrReader r;
  r.regX0 = 40;
  r.regY0 = 40;
  r.regDX = 920;
  r.regDY = 1320;
  r.FijarImagen(img);
  return r;
}

bool MismosPixeles(const Imagen& a, const Imagen& b) {
  return a.W() == b.W() && a.H() == b.H() && std::equal(a.Pixeles(), a.Pixeles() + size_t(a.W()) * a.H(), b.Pixeles());
}

struct Hoja {
  const char* nombre;
  bool conCaja;  // orientation box, else row marks on the left only
};

class QuarterTurnTest : public ::testing::TestWithParam<std::tuple<Hoja, int32_t>> {};

TEST_P(QuarterTurnTest, TurnsUprightAndConfirms) {
  const auto& [hoja, giro] = GetParam();
  Plantilla p = Base();
  std::vector<Caja> cajas = Marcas();
  if (hoja.conCaja) {
    p.orientacion = Plantilla::Orientacion{150, 160, 30, 40};
    cajas.push_back({150, 160, 30, 40});
  } else {
    p.row_marks = FilasCada(300, 60, 14);
    for (double y : p.row_marks) cajas.push_back({20, y, 14, 6});
  }
  const Imagen derecha = Pintar(cajas);
  const Imagen cargada = derecha.Girar(giro);
  OmrReader r = Lector(cargada);
  const ResultadoOrientacion o = r.Orientar(p);

  EXPECT_EQ((o.Giro + giro) % 360, 0) << "turned by " << o.Giro;
  EXPECT_TRUE(o.Confirmada);
  EXPECT_EQ(o.Puntaje, 1.0);
  EXPECT_TRUE(MismosPixeles(r.imagen, derecha)) << "the working image is not the upright sheet";
  EXPECT_EQ(r.W, 600);
  EXPECT_EQ(r.H, 840);
  ASSERT_TRUE(r.imagenBase.has_value());
  EXPECT_TRUE(r.imagenBase->SameAs(cargada));
  EXPECT_NEAR(r.corners.Get("tl").x, 24, 1.5);
  EXPECT_NEAR(r.corners.Get("br").y, 816, 1.5);
  EXPECT_NEAR(r.escalaX, kEscala, 0.01);
  EXPECT_NEAR(r.escalaY, kEscala, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Giros, QuarterTurnTest,
                         ::testing::Combine(::testing::Values(Hoja{"caja", true}, Hoja{"marcas", false}),
                                            ::testing::Values(0, 90, 180, 270)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).nombre) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Twenty row marks; `izq` of them painted on the left of the upright sheet, `der` painted on the
// right where a half turn brings them onto the left. The sheet is loaded upside down, so the
// first candidate (0) sees der / 20 and the second (180) izq / 20.
struct Puntajes {
  int izq, der;
  int32_t giro;
  bool confirmada;
  double puntaje;
};

class CandidateTest : public ::testing::TestWithParam<Puntajes> {};

TEST_P(CandidateTest, SecondWinsOnlyWhenStrictlyBetter) {
  const Puntajes& c = GetParam();
  Plantilla p = Base();
  p.row_marks = FilasCada(200, 50, 20);
  std::vector<Caja> cajas = Marcas();
  for (int i = 0; i < c.izq; ++i) cajas.push_back({20, p.row_marks[i], 14, 6});
  for (int i = 0; i < c.der; ++i) cajas.push_back({980, 1400 - p.row_marks[i], 14, 6});
  const Imagen derecha = Pintar(cajas);
  OmrReader r = Lector(derecha.Girar(180));
  const ResultadoOrientacion o = r.Orientar(p);
  EXPECT_EQ(o.Giro, c.giro);
  EXPECT_EQ(o.Confirmada, c.confirmada);
  EXPECT_EQ(o.Puntaje, c.puntaje);
  // The winner's image is the one kept, not the last one tried.
  EXPECT_TRUE(MismosPixeles(r.imagen, o.Giro == 0 ? derecha.Girar(180) : derecha));
}

INSTANTIATE_TEST_SUITE_P(Casos, CandidateTest,
                         ::testing::Values(Puntajes{11, 8, 180, false, 0.55},  // 0.4 then 0.55
                                           Puntajes{10, 10, 0, false, 0.5},    // a tie keeps the first
                                           Puntajes{20, 12, 0, true, 0.6},     // 0.6 stops the search
                                           Puntajes{0, 0, 0, false, 0.0}));

TEST(Orientation, NeitherBoxNorMarksScoresOneWithFirstCandidate) {
  // A square page or image counts as not wider than high.
  struct {
    double pw, ph;
    int32_t w, h, giro;
  } casos[] = {{1000, 1400, 600, 840, 0}, {1000, 1400, 840, 600, 90}, {1000, 1400, 500, 500, 0},
               {1000, 1000, 840, 600, 90}, {1400, 1000, 840, 600, 0}};
  for (const auto& c : casos) {
    Imagen img = pintor::Lisa(c.w, c.h);
    OmrReader r = Lector(img);
    Plantilla p = Base();
    p.page_width = c.pw;
    p.page_height = c.ph;
    const ResultadoOrientacion o = r.Orientar(p);
    EXPECT_EQ(o.Giro, c.giro) << "page " << c.pw << "x" << c.ph << ", image " << c.w << "x" << c.h;
    EXPECT_TRUE(o.Confirmada);
    EXPECT_EQ(o.Puntaje, 1.0);
  }
}

TEST(Orientation, SamplesEveryStepthMark) {
  // Only the even-indexed marks are painted: with 60 marks (step 2) every sample finds one,
  // with 59 (step 1) only 30 of them do. Header marks follow the answer marks.
  struct {
    int respuestas, encabezado;
    double puntaje;
  } casos[] = {{60, 0, 1.0}, {59, 0, 30.0 / 59}, {0, 59, 30.0 / 59}, {30, 30, 1.0}};
  for (const auto& c : casos) {
    Plantilla p = Base();
    const std::vector<double> ys = FilasCada(200, 15, c.respuestas + c.encabezado);
    p.row_marks.assign(ys.begin(), ys.begin() + c.respuestas);
    p.header_row_marks.assign(ys.begin() + c.respuestas, ys.end());
    std::vector<Caja> cajas = Marcas();
    for (size_t i = 0; i < ys.size(); i += 2) cajas.push_back({20, ys[i], 14, 6});
    OmrReader r = Lector(Pintar(cajas));
    EXPECT_DOUBLE_EQ(r.Orientar(p).Puntaje, c.puntaje) << c.respuestas << " + " << c.encabezado << " marks";
  }
}

TEST(Orientation, DarkFractionCountsOnlyInsidePixels) {
  Imagen img = pintor::Lisa(10, 10);
  for (int y = 0; y < 10; ++y) img.PixelesMut()[y * 10] = 0;  // left column black
  OmrReader r = Lector(img);
  struct {
    int32_t cx, cy, hw, hh;
    double f;
  } casos[] = {
      {0, 5, 1, 1, 0.5},              // half the window off the image
      {-5, 5, 1, 1, 0.0},             // wholly off
      {4, 5, 4, 0, 1.0 / 9},          // one row, one black pixel of nine
      {5, 5, INT_MAX, INT_MAX, 0.1},  // the whole image
      {5, 5, -1, 1, 0.0},             // an empty window
  };
  for (const auto& c : casos)
    EXPECT_DOUBLE_EQ(r.FraccionOscura(c.cx, c.cy, c.hw, c.hh), c.f) << c.cx << "," << c.cy << " " << c.hw << "x" << c.hh;
}

TEST(Orientation, TinyImagesAndHugeWindowsReturn) {
  Plantilla conCaja = Base();
  conCaja.orientacion = Plantilla::Orientacion{150, 160, 1e12, 1e12};
  Plantilla conMarcas = Base();
  conMarcas.row_marks = {1e300, -1e300, 500};
  conMarcas.mark_w = 1e15;
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 3}, {2, 1}}) {
    for (const Plantilla* p : {&conCaja, &conMarcas}) {
      Imagen img(w, h);
      OmrReader r = Lector(img);
      const ResultadoOrientacion o = r.Orientar(*p);
      EXPECT_GE(o.Puntaje, 0);
      EXPECT_LE(o.Puntaje, 1);
      EXPECT_EQ(r.W, r.imagen.W());
      EXPECT_EQ(r.H, r.imagen.H());
      EXPECT_EQ(r.corners.size(), 4u);
    }
  }
}

}  // namespace
}  // namespace omr
