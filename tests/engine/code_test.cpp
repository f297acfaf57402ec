// The identification code: CRC-6, and codes drawn here along the line between the top marks
// (start bar, 22 cells of pitch 14, anchor bar ending 28 units before the tr centre).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "tests/support/Foto.h"

namespace omr {
namespace {


std::vector<int32_t> Bits16(int32_t id) {
  std::vector<int32_t> b;
  for (int i = 15; i >= 0; --i) b.push_back((id >> i) & 1);
  return b;
}

// The 22-bit word of an id: its bits, then their check.
std::vector<int32_t> Palabra(int32_t id) {
  std::vector<int32_t> w = Bits16(id);
  const std::vector<int32_t> crc = OmrReader::Crc6(w);
  w.insert(w.end(), crc.begin(), crc.end());
  return w;
}

// A stretch [a, b) along the line in code units from the start bar's left edge, +-alto across.
struct Barra {
  double a, b, alto = 6;
};

std::vector<Barra> Codigo22(const std::vector<int32_t>& bits) {
  std::vector<Barra> v{{0, 24}};
  for (size_t k = 0; k < bits.size(); ++k) {
    const double c = 37.0 + 14.0 * static_cast<double>(k);
    if (bits[k]) v.push_back({c - 5, c + 5});
  }
  v.push_back({340, 351});
  return v;
}

// The tl and tr marks (20 units across) and the bars, on the line from tl at the given angle.
struct Linea {
  Point tl{60, 100};
  double d = 900;
  double grados = 0;
  double e = 1;  // px per code unit
  Point Tr() const {
    const double a = grados * std::numbers::pi / 180;
    return {tl.x + d * std::cos(a), tl.y + d * std::sin(a)};
  }
};

void Pintar(Imagen& img, const Linea& l, const std::vector<Barra>& barras, bool marcas = true) {
  const Point tr = l.Tr();
  const Point u{(tr.x - l.tl.x) / l.d, (tr.y - l.tl.y) / l.d};
  const double x0 = l.d - 378 * l.e;  // the start bar's left edge along the line
  int32_t* px = img.PixelesMut();
  for (int32_t y = 0; y < img.H(); ++y)
    for (int32_t x = 0; x < img.W(); ++x) {
      const double p = (x - l.tl.x) * u.x + (y - l.tl.y) * u.y;
      const double j = -(x - l.tl.x) * u.y + (y - l.tl.y) * u.x;
      bool negro = marcas && std::abs(j) < 10 * l.e && (std::abs(p) < 10 * l.e || std::abs(p - l.d) < 10 * l.e);
      for (const Barra& b : barras)
        negro = negro || (p >= x0 + b.a * l.e && p < x0 + b.b * l.e && std::abs(j) < b.alto * l.e);
      if (negro) px[size_t(x) + size_t(y) * size_t(img.W())] = 0;
    }
}

Codigo Leer(const Linea& l, const std::vector<Barra>& barras, bool marcas = true) {
  OmrReader r;
  Imagen img = pintor::Lisa(1200, 400);
  Pintar(img, l, barras, marcas);
  r.FijarImagen(img);
  r.corners.Set("tl", l.tl);
  r.corners.Set("tr", l.Tr());
  return r.LeerCodigo();
}

TEST(Code, Crc6WorkedValues) {
  struct {
    int32_t id;
    const char* crc;
  } casos[] = {{0, "000000"}, {1, "000011"}, {2, "000110"}, {1234, "101010"}, {32768, "111011"}, {65535, "010010"}};
  for (const auto& c : casos) {
    std::string s;
    for (int32_t b : OmrReader::Crc6(Bits16(c.id))) s += char('0' + b);
    EXPECT_EQ(s, c.crc) << "id " << c.id;
  }
  EXPECT_EQ(OmrReader::Crc6({}), std::vector<int32_t>(6, 0));
}

struct Geometria {
  const char* nombre;
  double e, grados, d;
};

class RoundTripTest : public ::testing::TestWithParam<Geometria> {};

TEST_P(RoundTripTest, PaintedIdsReadBackOk) {
  const Geometria& g = GetParam();
  Linea l;
  l.e = g.e;
  l.grados = g.grados;
  l.d = g.d;
  for (int32_t id : {0, 1, 0x5A5A, 0xFFFF, 1234, 32768, 0x1D3F, 0xBEEF, 40000, 777}) {
    const Codigo c = Leer(l, Codigo22(Palabra(id)));
    EXPECT_EQ(c.Estado, "ok") << "id " << id;
    EXPECT_EQ(c.Id, id) << "id " << id;
  }
}

INSTANTIATE_TEST_SUITE_P(Lineas, RoundTripTest,
                         ::testing::Values(Geometria{"nivel", 1.0, 0, 900}, Geometria{"grande", 1.5, 2, 900},
                                           Geometria{"chica", 0.8, -1.5, 700}, Geometria{"justa", 1.0, 0.5, 460}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Code, FlippedBitIsUnreadable) {
  for (int bit : {0, 7, 15, 16, 21}) {
    std::vector<int32_t> w = Palabra(0x5A5A);
    w[bit] ^= 1;
    EXPECT_EQ(Leer(Linea{}, Codigo22(w)).Estado, "ilegible") << "bit " << bit;
  }
}

TEST(Code, NothingPrintedIsAbsent) {
  EXPECT_EQ(Leer(Linea{}, {}).Estado, "ausente");
  // Light all around the tr centre: crossings of 1, m = 1.
  EXPECT_EQ(Leer(Linea{}, Codigo22(Palabra(5)), /*marcas=*/false).Estado, "ausente");
  OmrReader r;
  r.FijarImagen(pintor::Lisa(100, 100));
  r.corners.Set("tl", {10, 10});
  EXPECT_EQ(r.LeerCodigo().Estado, "ausente") << "no tr";
}

TEST(Code, DistanceLimitIsSixtyPixels) {
  // Marks 5 px across (e = 0.25): at 60 px the tl half-mark enters the run list and makes the
  // code unreadable; below 60 it is not looked at.
  struct {
    double d;
    const char* estado;
  } casos[] = {{60, "ilegible"}, {59.9, "ausente"}};
  for (const auto& c : casos) {
    Linea l;
    l.d = c.d;
    l.e = 0.25;
    EXPECT_EQ(Leer(l, {}).Estado, c.estado) << "d = " << c.d;
  }
}

TEST(Code, DefectsMakeItUnreadable) {
  const std::vector<int32_t> w = Palabra(0x1234);
  std::vector<Barra> gris = Codigo22(w);
  gris.push_back({32 + 14 * 2, 42 + 14 * 2, 1.5});  // cell 2 (a 0) a third dark across the band
  std::vector<Barra> largo = Codigo22(w);
  largo.push_back({-50, -5});  // a 45-unit bar just left of the start bar
  std::vector<Barra> sinAncla = Codigo22(w);
  sinAncla.pop_back();
  std::vector<Barra> sinArranque = Codigo22(w);
  sinArranque.erase(sinArranque.begin());
  struct {
    const char* nombre;
    const std::vector<Barra>& barras;
  } casos[] = {{"cell neither dark nor light", gris}, {"long bar first", largo}, {"no anchor bar", sinAncla},
               {"no start bar", sinArranque}};
  for (const auto& c : casos) EXPECT_EQ(Leer(Linea{}, c.barras).Estado, "ilegible") << c.nombre;
  // The same word without the defects reads.
  EXPECT_EQ(Leer(Linea{}, Codigo22(w)).Estado, "ok");
}

// Only the tail of the line is profiled; a dark stretch that begins before the cut at
// d - 458 e is ignored even where it runs past the cut, one that begins after it counts.
TEST(Code, RunsBeginningBeforeTheCutAreIgnored) {
  struct {
    double desde;  // code units from the start bar's left edge; the tr mark measures 19 px
    const char* estado;  // across here, so the cut lies 57.1 units left of that edge
  } casos[] = {{-100, "ok"}, {-58, "ok"}, {-56, "ilegible"}};
  for (const auto& c : casos) {
    std::vector<Barra> barras = Codigo22(Palabra(0x1234));
    barras.push_back({c.desde, -5});
    EXPECT_EQ(Leer(Linea{}, barras).Estado, c.estado) << "long bar from " << c.desde;
  }
}

TEST(Code, NearestRunPrefersTheLeftOnTies) {
  const std::vector<Tramo> tramos{{0, 10}, {20, 30}, {40, 50}};
  struct {
    int32_t extremo;
    double objetivo;
    int32_t start;  // -1: none
  } casos[] = {{1, 40, 20}, {1, 46, 40}, {0, 30, 20}, {1, 2e9, -1}};
  for (const auto& c : casos) {
    const auto t = OmrReader::TramoCercano(tramos, c.extremo, c.objetivo);
    EXPECT_EQ(t ? t->start : -1, c.start) << c.extremo << " near " << c.objetivo;
  }
  EXPECT_FALSE(OmrReader::TramoCercano({}, 1, 0).has_value());
  EXPECT_THROW(OmrReader::TramoCercano(tramos, 2, 0), Failure);
}

TEST(Code, CornersOffTheImageReturn) {
  struct {
    Point tl, tr;
  } casos[] = {
      {{-5000, -5000}, {5000, -5000}}, {{-1e300, 0}, {1e300, 0}}, {{0, 0}, {1e12, 1e12}},
      {{std::nan(""), 0}, {100, 0}},  {{0, 0}, {0, 1e308}},
  };
  for (auto [w, h] : {std::pair{1, 1}, {3, 3}, {200, 100}}) {
    OmrReader r;
    r.FijarImagen(Imagen(w, h));  // black
    for (const auto& c : casos) {
      r.corners.Set("tl", c.tl);
      r.corners.Set("tr", c.tr);
      EXPECT_NE(r.LeerCodigo().Estado, "ok");
    }
  }
}

// A whole sheet 1209 x 1600 with marks of 20 px, the code between the top marks.
Imagen Hoja(int32_t id) {
  Imagen img = pintor::Lisa(1209, 1600);
  Linea arriba;
  arriba.tl = {40, 40};
  arriba.d = 1129;
  Pintar(img, arriba, Codigo22(Palabra(id)));
  Linea abajo = arriba;
  abajo.tl = {40, 1560};
  Pintar(img, abajo, {});
  return img;
}

TEST(Code, ProbeReadsUnconfirmedUpsideDownSheet) {
  const Imagen derecha = Hoja(0xBEEF);
  OmrReader r;
  r.regX0 = 40;
  r.regY0 = 40;
  r.regDX = 1129;
  r.regDY = 1520;
  r.FijarImagen(derecha.Girar(180));
  Plantilla p;
  p.page_width = 1209;
  p.page_height = 1600;
  p.orientacion = Plantilla::Orientacion{600, 800, 10, 16};  // never printed: nothing confirms
  const ResultadoOrientacion o = r.Orientar(p);
  ASSERT_FALSE(o.Confirmada);
  EXPECT_NE(r.LeerCodigo().Estado, "ok");

  const Imagen antes = r.imagen;
  const MapaEsquinas cornersAntes = r.corners;
  const std::optional<Codigo> c = r.SondearCodigo();
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->Estado, "ok");
  EXPECT_EQ(c->Id, 0xBEEF);
  EXPECT_TRUE(r.imagen.SameAs(antes)) << "working image not put back";
  EXPECT_EQ(r.W, antes.W());
  EXPECT_EQ(r.H, antes.H());
  ASSERT_EQ(r.corners.size(), cornersAntes.size());
  for (const auto& [k, q] : cornersAntes) {
    EXPECT_EQ(r.corners.Get(k).x, q.x) << k;
    EXPECT_EQ(r.corners.Get(k).y, q.y) << k;
  }
}

TEST(Code, ProbeWithoutImageBeforeTurnOrCodeGivesNone) {
  OmrReader r;
  r.FijarImagen(Hoja(1));
  EXPECT_FALSE(r.SondearCodigo().has_value()) << "no image before orientation";
  r.imagenBase = pintor::Lisa(300, 400);
  EXPECT_FALSE(r.SondearCodigo().has_value()) << "nothing printed";
  EXPECT_EQ(r.W, 1209);
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {3, 3}}) {
    r.imagenBase = Imagen(w, h);
    EXPECT_FALSE(r.SondearCodigo().has_value()) << w << "x" << h;
  }
}

}  // namespace
}  // namespace omr
