// Corner marks and the template map, on sheets drawn right here: dark squares on white,
// optionally scaled, turned by a small angle or seen in perspective.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "tests/support/Foto.h"

namespace omr {
namespace {

constexpr int32_t kBlanco = 0xFFFFFF;

// A homography from template units to pixels.
struct Homografia {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Point operator()(Point p) const {
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
  }
  Homografia Inversa() const {
    const double* a = m;
    Homografia r;
    r.m[0] = a[4] * a[8] - a[5] * a[7];
    r.m[1] = a[2] * a[7] - a[1] * a[8];
    r.m[2] = a[1] * a[5] - a[2] * a[4];
    r.m[3] = a[5] * a[6] - a[3] * a[8];
    r.m[4] = a[0] * a[8] - a[2] * a[6];
    r.m[5] = a[2] * a[3] - a[0] * a[5];
    r.m[6] = a[3] * a[7] - a[4] * a[6];
    r.m[7] = a[1] * a[6] - a[0] * a[7];
    r.m[8] = a[0] * a[4] - a[1] * a[3];
    return r;
  }
};

// The map of the unit square onto the quadrilateral q0 (0,0), q1 (1,0), q2 (1,1), q3 (0,1).
Homografia CuadradoA(Point q0, Point q1, Point q2, Point q3) {
  const double sx = q0.x - q1.x + q2.x - q3.x, sy = q0.y - q1.y + q2.y - q3.y;
  const double dx1 = q1.x - q2.x, dx2 = q3.x - q2.x, dy1 = q1.y - q2.y, dy2 = q3.y - q2.y;
  const double den = dx1 * dy2 - dx2 * dy1;
  const double g = (sx * dy2 - dx2 * sy) / den, h = (dx1 * sy - sx * dy1) / den;
  return {{q1.x - q0.x + g * q1.x, q3.x - q0.x + h * q3.x, q0.x, q1.y - q0.y + g * q1.y, q3.y - q0.y + h * q3.y, q0.y, g,
           h, 1}};
}

struct Caja {
  double x0, y0, x1, y1;  // template units
};

// Every pixel whose position maps back inside a box is black.
Imagen Pintar(int32_t w, int32_t h, const std::vector<Caja>& cajas, const Homografia& t) {
  Imagen img(w, h);
  int32_t* px = img.PixelesMut();
  const Homografia inv = t.Inversa();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const Point u = inv({double(x), double(y)});
      bool negro = false;
      for (const Caja& c : cajas) negro = negro || (u.x >= c.x0 && u.x < c.x1 && u.y >= c.y0 && u.y < c.y1);
      px[size_t(x) + size_t(y) * size_t(w)] = negro ? 0 : kBlanco;
    }
  return img;
}

void Cuadro(Imagen& img, int32_t x0, int32_t y0, int32_t lado, int32_t color = 0) {
  for (int32_t y = y0; y < y0 + lado; ++y)
    for (int32_t x = x0; x < x0 + lado; ++x)
      if (x >= 0 && y >= 0 && x < img.W() && y < img.H()) img.PixelesMut()[size_t(x) + size_t(y) * size_t(img.W())] = color;
}

// Page 1000 x 1400 units, marks of 20 units centred 40 units in from each page corner.
constexpr double kPagW = 1000, kPagH = 1400, kMargen = 50;
const Point kMarcas[4] = {{40, 40}, {960, 40}, {960, 1360}, {40, 1360}};  // tl, tr, br, bl
const char* const kNombres[4] = {"tl", "tr", "br", "bl"};

std::vector<Caja> CajasMarcas() {
  std::vector<Caja> c;
  for (const Point& m : kMarcas) c.push_back({m.x - 10, m.y - 10, m.x + 10, m.y + 10});
  return c;
}

Plantilla PlantillaHoja() {
  Plantilla p;
  p.page_width = kPagW;
  p.page_height = kPagH;
  p.reg_size = 20;
  return p;
}

struct Caso {
  const char* nombre;
  double escala;     // px per template unit
  double grados;     // turn of the sheet inside the image
  double keystone;   // fraction by which the top edge is narrower than the bottom
};

class CornersTest : public ::testing::TestWithParam<Caso> {};

TEST_P(CornersTest, FindsEachMarkWithinPixelAndHalf) {
  const Caso& c = GetParam();
  const int32_t w = int32_t(std::lround((kPagW + 2 * kMargen) * c.escala));
  const int32_t h = int32_t(std::lround((kPagH + 2 * kMargen) * c.escala));
  const double a = c.grados * std::numbers::pi / 180, cs = std::cos(a), sn = std::sin(a);
  auto lugar = [&](Point u) {  // the page turned about its centre, placed in the middle of the image
    const double x = (u.x - kPagW / 2) * c.escala, y = (u.y - kPagH / 2) * c.escala;
    return Point{x * cs - y * sn + w / 2.0, x * sn + y * cs + h / 2.0};
  };
  const double k = c.keystone * kPagW / 2;
  Homografia t = CuadradoA(lugar({k, 0}), lugar({kPagW - k, 0}), lugar({kPagW, kPagH}), lugar({0, kPagH}));
  const Homografia escalaPagina{{1 / kPagW, 0, 0, 0, 1 / kPagH, 0, 0, 0, 1}};
  Homografia total;  // t after the scaling of the page to the unit square
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int l = 0; l < 3; ++l) s += t.m[i * 3 + l] * escalaPagina.m[l * 3 + j];
      total.m[i * 3 + j] = s;
    }

  OmrReader r;
  r.FijarImagen(Pintar(w, h, CajasMarcas(), total));
  r.Esquinas(PlantillaHoja());
  ASSERT_EQ(r.corners.size(), 4u);
  int i = 0;
  for (const auto& [nombre, p] : r.corners) {
    EXPECT_EQ(nombre, kNombres[i]);
    const Point verdad = total(kMarcas[i]);
    EXPECT_LE(OmrReader::Dist(p, verdad), 1.5)
        << nombre << " found at (" << p.x << ", " << p.y << "), painted at (" << verdad.x << ", " << verdad.y << ")";
    ++i;
  }
  EXPECT_FALSE(r.diag.EsquinaRebuscada.has_value());
}

INSTANTIATE_TEST_SUITE_P(Hojas, CornersTest,
                         ::testing::Values(Caso{"limpia", 0.8, 0, 0}, Caso{"gira3", 0.8, 3, 0},
                                           Caso{"giraMenos3", 0.8, -3, 0}, Caso{"mitad", 0.4, 0, 0},
                                           Caso{"doble", 1.6, 0, 0}, Caso{"mitadGirada", 0.4, 2, 0},
                                           Caso{"perspectiva", 0.8, 0, 0.03},
                                           Caso{"perspectivaGirada", 1.2, -1.5, 0.02}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Corners, AllWhiteImageGivesFirstBlockOfEachRegion) {
  OmrReader r;
  r.FijarImagen(pintor::Lisa(400, 300));
  const MapaEsquinas m = r.DetectCorners(10);
  const int32_t rw = 168, rh = 126;  // 0.42 of the sides
  const Point esperado[4] = {{5, 5}, {400 - rw + 5, 5}, {400 - rw + 5, 300 - rh + 5}, {5, 300 - rh + 5}};
  int i = 0;
  for (const auto& [nombre, p] : m) {
    EXPECT_EQ(nombre, kNombres[i]);
    EXPECT_EQ(p.x, esperado[i].x) << nombre;
    EXPECT_EQ(p.y, esperado[i].y) << nombre;
    ++i;
  }
  EXPECT_FALSE(r.diag.EsquinaRebuscada.has_value());
}

// Marks of 10 px whose centroids are whole or half pixels, so all four parallelogram errors are
// one and the same double, about the displacement (dx, dy) of the br mark.
struct Desvio {
  int32_t dx, dy;
  bool rebusca;
};

class ParallelogramTest : public ::testing::TestWithParam<Desvio> {};

TEST_P(ParallelogramTest, SearchesAgainOnlyBeyondFourPercentOfDiagonal) {
  const Desvio& c = GetParam();
  Imagen img = pintor::Lisa(300, 400);  // diagonal 500, so the limit is 20 px
  Cuadro(img, 20, 20, 10);
  Cuadro(img, 270, 20, 10);
  Cuadro(img, 20, 370, 10);
  Cuadro(img, 270 - c.dx, 370 - c.dy, 10);
  OmrReader r;
  r.FijarImagen(img);
  const MapaEsquinas m = r.DetectCorners(10);
  EXPECT_EQ(r.diag.EsquinaRebuscada.has_value(), c.rebusca);
  // Equal errors: the first row ("tl") is the one searched again, and it stays on its mark.
  if (c.rebusca) {
    EXPECT_EQ(*r.diag.EsquinaRebuscada, "tl");
  }
  EXPECT_EQ(m.Get("tl").x, 24.5);
  EXPECT_EQ(m.Get("tl").y, 24.5);
  // The refinement window, centred on the block nearest the image corner, may cut a row or
  // column off the mark; where no search follows it must not, or the limit was not met exactly.
  const double fuera = OmrReader::Dist(m.Get("br"), {274.5 - c.dx, 374.5 - c.dy});
  if (c.rebusca) {
    EXPECT_LE(fuera, 1.0);
  } else {
    EXPECT_EQ(fuera, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Desvios, ParallelogramTest,
                         ::testing::Values(Desvio{0, 0, false}, Desvio{12, 16, false}, Desvio{13, 16, true},
                                           Desvio{-12, -17, true}));

// A sheet with room around the page, so that a smudge can lie nearer the image corner than a mark.
struct HojaRecta {
  Imagen img = pintor::Lisa(1000, 1300);
  Point centros[4] = {{100, 100}, {900, 100}, {900, 1200}, {100, 1200}};
  HojaRecta(int omitida = -1) {
    for (int i = 0; i < 4; ++i)
      if (i != omitida) Cuadro(img, int32_t(centros[i].x) - 10, int32_t(centros[i].y) - 10, 20);
  }
};

double DistA(const MapaEsquinas& m, const char* k, Point p) { return OmrReader::Dist(m.Get(k), p); }

TEST(Corners, SmudgeAtTopLeftIsSearchedAgainAndRecovered) {
  HojaRecta h;
  // An isolated blot that lies further toward the image corner than the tl mark, but after it
  // in the scan of the second search.
  Cuadro(h.img, 20, 150, 20);
  OmrReader r;
  r.FijarImagen(h.img);
  const MapaEsquinas m = r.DetectCorners(20);
  ASSERT_TRUE(r.diag.EsquinaRebuscada.has_value());
  EXPECT_EQ(*r.diag.EsquinaRebuscada, "tl");
  EXPECT_LE(DistA(m, "tl", {99.5, 99.5}), 1.0) << "tl not recovered: (" << m.Get("tl").x << ", " << m.Get("tl").y << ")";
}

TEST(Corners, SmudgeElsewhereStillSearchesTopLeftOnEqualErrors) {
  HojaRecta h;
  Cuadro(h.img, 950, 1250, 20);  // blot beyond the br mark
  OmrReader r;
  r.FijarImagen(h.img);
  const MapaEsquinas m = r.DetectCorners(20);
  ASSERT_TRUE(r.diag.EsquinaRebuscada.has_value());
  EXPECT_EQ(*r.diag.EsquinaRebuscada, "tl");
  EXPECT_LE(DistA(m, "tl", {99.5, 99.5}), 1.0);
  EXPECT_LE(DistA(m, "br", {959.5, 1259.5}), 1.0) << "br should stay on the blot";
}

TEST(Corners, MissingMarkIsReportedAsSearchedAgain) {
  HojaRecta h(/*omitida=*/0);
  OmrReader r;
  r.FijarImagen(h.img);
  const MapaEsquinas m = r.DetectCorners(20);
  ASSERT_TRUE(r.diag.EsquinaRebuscada.has_value());
  EXPECT_EQ(*r.diag.EsquinaRebuscada, "tl");
  EXPECT_LE(DistA(m, "tr", {899.5, 99.5}), 1.0);
  EXPECT_LE(DistA(m, "br", {899.5, 1199.5}), 1.0);
  EXPECT_LE(DistA(m, "bl", {99.5, 1199.5}), 1.0);
}

TEST(Corners, RegionSmallerThanMarkGivesItsCentre) {
  OmrReader r;
  r.FijarImagen(pintor::Lisa(20, 20));  // regions of 8 x 8 px, marks of 10
  EXPECT_EQ(r.EsquinaExtrema(0, 0, 8, 8, 10, -1, -1).x, 4);
  EXPECT_EQ(r.EsquinaExtrema(12, 12, 20, 20, 10, 1, 1).y, 16);
  EXPECT_EQ(r.DarkestBlock(5, 7, 5, 7, 10).x, 5);
}

TEST(Corners, RefinementNeedsMoreThanFortyPercentDark) {
  Imagen img = pintor::Lisa(50, 50);
  int32_t* px = img.PixelesMut();
  for (int i = 0; i < 40; ++i) px[size_t(20 + i % 8) + size_t(20 + i / 8) * 50] = 0;  // 8 x 5 block
  OmrReader r;
  r.FijarImagen(img);
  const Point p{23, 22};
  const Point igual = r.AfinarEsquina(p, 10);  // 40 dark = 0.4 x 100: not enough
  EXPECT_EQ(igual.x, p.x);
  EXPECT_EQ(igual.y, p.y);
  px[28 + 22 * 50] = 0;  // one more
  r.FijarImagen(img);
  const Point movido = r.AfinarEsquina(p, 10);
  EXPECT_NE(movido.x, p.x);
  EXPECT_NEAR(movido.y, 22, 0.1);
}

TEST(Corners, EqualScoresPreferStrictlyDarkerBlock) {
  // Two isolated marks on one anti-diagonal score the same toward tl; the first in scan order
  // is the one at (40, 10). Size 6 on even positions: only the aligned block reads the full mark.
  struct {
    int32_t primero, segundo;
    double x, y;
  } casos[] = {
      {0x303030, 0x000000, 13, 43},  // second strictly darker: it wins
      {0x000000, 0x303030, 43, 13},  // first darker: it stays
      {0x000000, 0x000000, 43, 13},  // equal means: the earlier stays
  };
  for (const auto& c : casos) {
    Imagen img = pintor::Lisa(200, 200);
    Cuadro(img, 40, 10, 6, c.primero);
    Cuadro(img, 10, 40, 6, c.segundo);
    OmrReader r;
    r.FijarImagen(img);
    const Point p = r.EsquinaExtrema(0, 0, 84, 84, 6, -1, -1);
    EXPECT_EQ(p.x, c.x) << std::hex << c.primero << " then " << c.segundo;
    EXPECT_EQ(p.y, c.y) << std::hex << c.primero << " then " << c.segundo;
  }
}

TEST(Corners, MapPInterpolatesAndExtrapolates) {
  OmrReader r;
  r.regX0 = 20;
  r.regY0 = 20;
  r.regDX = 960;
  r.regDY = 1360;
  r.corners.Set("tl", {10, 20});
  r.corners.Set("tr", {110, 30});
  r.corners.Set("br", {120, 230});
  r.corners.Set("bl", {0, 220});
  struct {
    double x, y, px, py;
  } casos[] = {
      {20, 20, 10, 20},      // registration mark 0 is the tl centre
      {980, 20, 110, 30},    // one span right
      {20, 1380, 0, 220},    // one span down
      {980, 1380, 120, 230}, // both spans
      {-940, 20, -90, 10},   // a span left of tl: beyond it, away from tr
      {500, 700, 60, 125},   // the middle
  };
  for (const auto& c : casos) {
    const Point q = r.MapP(c.x, c.y);
    EXPECT_NEAR(q.x, c.px, 1e-9) << "MapP(" << c.x << ", " << c.y << ")";
    EXPECT_NEAR(q.y, c.py, 1e-9) << "MapP(" << c.x << ", " << c.y << ")";
  }
}

TEST(Corners, MapPWithoutCornersIsKeyFailure) {
  OmrReader r;
  try {
    r.MapP(0, 0);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::KeyNotFound);
  }
}

TEST(Corners, MarkSizeFromTemplate) {
  // reg_size 20, page_width 1000, 1600 px wide: marks of 32 px. The corners of an all-white
  // image then sit half a mark in from the region origins.
  OmrReader r;
  r.FijarImagen(pintor::Lisa(1600, 1000));
  Plantilla p = PlantillaHoja();
  r.Esquinas(p);
  EXPECT_EQ(r.corners.Get("tl").x, 16);
  // reg_size 1 gives round(0.3) = 0 on a 300 px image, raised to the floor of 6.
  p.reg_size = 1;
  r.FijarImagen(pintor::Lisa(300, 200));
  r.Esquinas(p);
  EXPECT_EQ(r.corners.Get("tl").x, 3);
  EXPECT_EQ(r.escalaX, 174);  // tl to tr: the width less one region (126), over regDX 1
}

TEST(Corners, CoincidentCornersGiveScaleFloor) {
  OmrReader r;
  r.FijarImagen(pintor::Lisa(0, 0));  // every region is empty: all four corners at (0, 0)
  r.Esquinas(PlantillaHoja());
  EXPECT_EQ(r.escalaX, 0.05);
  EXPECT_EQ(r.escalaY, 0.05);
}

TEST(Corners, TinyAndHugeInputsReturn) {
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 3}, {1, 500}, {700, 2}}) {
    OmrReader r;
    r.FijarImagen(pintor::Lisa(w, h));
    for (int32_t size : {6, 1000, INT_MAX}) {
      const MapaEsquinas m = r.DetectCorners(size);
      EXPECT_EQ(m.size(), 4u) << w << "x" << h << " size " << size;
    }
    Plantilla p = PlantillaHoja();
    p.page_width = 0;  // saturates the mark size
    r.Esquinas(p);
    EXPECT_EQ(r.corners.size(), 4u);
  }
  // Marks cut by the image edge. A re-search square beyond the image gives its centre, which may
  // lie off the image too: the points need only be finite.
  Imagen cortada = pintor::Lisa(300, 200);
  Cuadro(cortada, -8, -8, 20);
  Cuadro(cortada, 290, 190, 20);
  OmrReader rc;
  rc.FijarImagen(cortada);
  for (const auto& [nombre, q] : rc.DetectCorners(20)) {
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << nombre;
  }
  // A black image and a huge mark: the refinement scans only the image.
  Imagen negra(300, 200);
  std::fill(negra.PixelesMut(), negra.PixelesMut() + 300 * 200, 0);
  OmrReader r;
  r.FijarImagen(negra);
  const Point p = r.AfinarEsquina({-1e12, 1e12}, INT_MAX);
  EXPECT_EQ(p.x, -1e12);
  const Point q = r.AfinarEsquina({150, 100}, 20);
  EXPECT_EQ(q.x, 150);
  EXPECT_EQ(q.y, 100);
  EXPECT_EQ(r.MediaBloque(-5, -5, 6), 255.0 * 24 / 25);  // one sample inside, the rest read 255
}

// The level of a block is worked out by a widened loop; it must be the plain mean of its 25
// sample levels everywhere, on every colour and at every edge.
TEST(Corners, BlockLevelIsTheMeanOfItsSampleLevels) {
  std::mt19937 azar(7);
  Imagen img(97, 61);
  for (int32_t i = 0; i < 97 * 61; ++i) img.PixelesMut()[i] = static_cast<int32_t>(azar() & 0xFFFFFF);
  OmrReader r;
  r.FijarImagen(img);
  for (int32_t size : {6, 7, 13, 23, 40, 60}) {
    const double inner = std::max(4.0, size * 0.7);
    const double m = (size - inner) * 0.5;
    for (int k = 0; k < 200; ++k) {
      const int32_t x = static_cast<int32_t>(azar() % 140) - 40, y = static_cast<int32_t>(azar() % 100) - 40;
      int64_t suma = 0;
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
          const auto px = x + static_cast<int32_t>((j * inner) * 0.25 + m);
          const auto py = y + static_cast<int32_t>((i * inner) * 0.25 + m);
          suma += (px >= 0 && py >= 0 && px < 97 && py < 61) ? r.GrayAt(px, py) : 255;
        }
      ASSERT_EQ(r.MediaBloque(x, y, size), static_cast<double>(suma) / 25.0)
          << "block at " << x << "," << y << " of size " << size;
    }
  }
}

}  // namespace
}  // namespace omr
