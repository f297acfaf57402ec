#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "tests/image/Muestras.h"

using namespace omr;
using namespace omr::muestras;

namespace {

// A reader over a given working image, measuring in the red channel.
OmrReader Lector(Imagen img, const std::string& canal = "red") {
  OmrReader r;
  r.FijarImagen(std::move(img));
  r.FijarCanal(canal);
  return r;
}

void Esquinas(OmrReader& r, Point tl, Point tr, Point bl, Point br) {
  r.corners.Set("tl", tl);
  r.corners.Set("tr", tr);
  r.corners.Set("br", br);
  r.corners.Set("bl", bl);
}

constexpr int32_t Rojo(int32_t v) { return v << 16; }

}  // namespace

TEST(Niveles, GrayAndDropoutChannel) {
  struct Caso {
    const char* canal;
    int32_t nivel;
  };
  const Caso casos[] = {{"red", 200}, {"green", 100}, {"blue", 50}, {"Red", 124}, {"gray", 124}, {"", 124}};
  for (const auto& c : casos) {
    const OmrReader r = Lector(Uniforme(1, 1, (200 << 16) | (100 << 8) | 50), c.canal);
    EXPECT_EQ(r.ChannelAt(0, 0), c.nivel) << "channel '" << c.canal << "'";
    EXPECT_EQ(r.GrayAt(0, 0), 124);
  }
  EXPECT_EQ(OmrReader::Gris(0x808080), 128) << "the neutral 128 rounds back up to 128";
}

TEST(PapelDeHoja, LowerMedianOfTheGrid) {
  // Corners on a 41 x 41 image put the grid on pixels (1..39, 1..39). Columns 1..19 are 10
  // (741 samples), column 20 holds 100 + y, the rest 200: index 760 is column 20, y = 20.
  OmrReader r = Lector(Pintada(41, 41, [](int32_t x, int32_t y) {
    return Rojo(x < 20 ? 10 : x == 20 ? 100 + y : 200) | 0x00FFFF;
  }));
  Esquinas(r, {0, 0}, {40, 0}, {0, 40}, {40, 40});
  EXPECT_EQ(r.PapelDeHoja(), 120);

  Esquinas(r, {-500, -500}, {-400, -500}, {-500, -400}, {-400, -400});
  EXPECT_EQ(r.PapelDeHoja(), 255) << "no grid point inside";

  OmrReader sin = Lector(Uniforme(4, 4, 0));
  try {
    sin.PapelDeHoja();
    ADD_FAILURE() << "a missing corner must fail";
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::KeyNotFound);
  }
}

TEST(PapelLocal, CircleOfSixteen) {
  // Level 100 + 10x + y: on the corner (0, 0) with r = 2, only directions 0..4 land inside,
  // at (3,0) (3,1) (2,2) (1,3) (0,3): levels 130 131 122 113 103, lower median 122.
  OmrReader r = Lector(Pintada(8, 8, [](int32_t x, int32_t y) { return Rojo(100 + 10 * x + y); }));
  r.papel = 77;
  EXPECT_EQ(r.PapelLocal(0, 0, 2), 122);
  EXPECT_EQ(r.PapelLocal(3, 4, 0), 134) << "r = 0 reads the centre sixteen times";
  EXPECT_EQ(r.PapelLocal(-20, -20, 2), 77) << "nothing inside gives the sheet's level";

  // Right of the centre dark: directions 0..3 and 13..15 reach x >= 6 (7 of 16), so the
  // lower median (index 7) is still paper.
  OmrReader m = Lector(Pintada(11, 11, [](int32_t x, int32_t) { return Rojo(x >= 6 ? 50 : 250); }));
  EXPECT_EQ(m.PapelLocal(5, 5, 2), 250);
}

TEST(Disco, FillRatioAndMean) {
  // Centre and side neighbours 100, one side neighbour 50, diagonals 0 (outside the r = 1 disc).
  OmrReader r = Lector(Pintada(3, 3, [](int32_t x, int32_t y) {
    if (x == 2 && y == 1) return Rojo(50);
    return Rojo((x == 1 || y == 1) ? 100 : 0);
  }));
  struct Caso {
    double umbral, ratio;
  };
  const Caso casos[] = {{50, 0.0}, {100, 0.2}, {101, 1.0}, {std::nan(""), 0.0}};
  for (const auto& c : casos) EXPECT_EQ(r.FillRatio(1, 1, 1, c.umbral), c.ratio) << "threshold " << c.umbral;
  EXPECT_EQ(r.MediaCanal(1, 1, 1), 90.0);
  EXPECT_EQ(r.FillRatio(0, 0, 1, 100), 1.0 / 3) << "at the corner only (0,0) (1,0) (0,1) count";
  EXPECT_EQ(r.FillRatio(10, 10, 2, 255), 0.0) << "a disc wholly outside";
  EXPECT_EQ(r.MediaCanal(10, 10, 2), 255.0);
}

TEST(Disco, PixelCountsAndHostileRadii) {
  // One dark pixel at the centre: the ratio is 1 / (pixels in the disc).
  OmrReader r = Lector(Pintada(21, 21, [](int32_t x, int32_t y) { return Rojo(x == 10 && y == 10 ? 0 : 200); }));
  const int32_t cuenta[] = {1, 5, 13, 29, 49, 81};
  for (int32_t radio = 0; radio <= 5; ++radio)
    EXPECT_EQ(r.FillRatio(10, 10, radio, 100), 1.0 / cuenta[radio]) << "radius " << radio;

  // Radii far beyond the image end at once and never overflow.
  EXPECT_EQ(r.FillRatio(10, 10, INT_MAX, 100), 1.0 / (21 * 21));
  EXPECT_EQ(r.FillRatio(10, 10, INT_MIN, 100), 0.0);
  EXPECT_EQ(r.FillRatio(10, 10, -1, 100), 0.0);
  EXPECT_EQ(r.FillRatio(INT_MAX, INT_MIN, INT_MAX, 100), 0.0);
  EXPECT_EQ(r.MediaCanal(INT_MIN, INT_MIN, INT_MAX), 255.0);
}

TEST(Numeros, PercentileAndMedian) {
  const double nan = std::nan("");
  struct Caso {
    std::vector<double> lista;
    double percentil, mediana;
  };
  const Caso casos[] = {
      {{3, 1, 2, 4}, 2, 2.5}, {{7}, 7, 7}, {{}, 0, 0}, {{5, 1, 3}, 3, 3}, {{2, nan, 1}, 1, 1},
  };
  for (const auto& c : casos) {
    const std::vector<double> antes = c.lista;
    EXPECT_EQ(OmrReader::Percentil(c.lista, 0.5), c.percentil) << c.lista.size() << " values";
    EXPECT_EQ(OmrReader::Mediana(c.lista), c.mediana) << c.lista.size() << " values";
    EXPECT_EQ(c.lista.size(), antes.size());
  }
  EXPECT_TRUE(std::isnan(OmrReader::Percentil({2, nan, 1}, 0))) << "NaN sorts first";
  EXPECT_EQ(OmrReader::Percentil({3, 1, 2, 4}, 1), 4);
  for (double p : {2.0, -0.5}) {
    try {
      OmrReader::Percentil({1, 2}, p);
      ADD_FAILURE() << "p = " << p << " must fail";
    } catch (const Failure& e) {
      EXPECT_EQ(e.kind(), FailureKind::Argument);
    }
  }
}

TEST(Numeros, DistAndLerp) {
  EXPECT_EQ(OmrReader::Dist({0, 0}, {3, 4}), 5);
  const Point p = OmrReader::Lerp({0, 0}, {10, 20}, 0.25);
  EXPECT_EQ(p.x, 2.5);
  EXPECT_EQ(p.y, 5);
  const Point q = OmrReader::Lerp({1, 1}, {2, 3}, 2);
  EXPECT_EQ(q.x, 3) << "t outside 0..1 extrapolates";
  EXPECT_EQ(q.y, 5);
}
