// The printed-ring search on drawn rings: shifts found, the gain rule, tie-breaks, the
// range edges and the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "tests/support/Foto.h"
#include "omr/json/Failure.h"

namespace omr {
namespace {


// A reader over a white sheet on which rings are drawn: every pixel whose distance to the
// centre lies within 1.5 of the radius takes the ring colour. For r = 6 that band holds every
// ring sample (radii 5.3 and 6.7, off by at most 0.71 after rounding) and no outer sample
// (radius 9).
struct Hoja {
  OmrReader lector;
  Imagen img;

  Hoja(int32_t w, int32_t h) : img(pintor::Lisa(w, h)) {
    lector.FijarImagen(img);
  }
  void Aro(double cx, double cy, double r, int32_t color = 0, double banda = 1.5) {
    const int32_t y0 = std::max(0, int32_t(cy - r - banda - 1)), y1 = std::min(img.H() - 1, int32_t(cy + r + banda + 1));
    const int32_t x0 = std::max(0, int32_t(cx - r - banda - 1)), x1 = std::min(img.W() - 1, int32_t(cx + r + banda + 1));
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        if (std::fabs(std::hypot(x - cx, y - cy) - r) <= banda) img.PixelesMut()[x + y * img.W()] = color;
    lector.FijarImagen(img);
  }
  // A ring whose darkness in the blue channel (what a red dropout reads) is exactly `oscuridad`.
  void AroTenue(double cx, double cy, double r, int32_t oscuridad, double banda = 1.5) {
    Aro(cx, cy, r, 0xFFFF00 | (255 - oscuridad), banda);
  }
};

TEST(AroAt, ReadsBlueOnlyUnderExactlyRed) {
  struct Caso {
    const char* canal;
    std::optional<int32_t> valor;
  };
  // (200, 100, 50): blue 50, gray 124.
  const Caso casos[] = {{"red", 50}, {"Red", 124}, {"blue", 124}, {"green", 124}, {"", 124}, {"red ", 124}};
  Hoja hoja(4, 3);
  hoja.img.PixelesMut()[1 + 2 * 4] = (200 << 16) | (100 << 8) | 50;
  hoja.lector.FijarImagen(hoja.img);
  for (const Caso& c : casos) {
    hoja.lector.canalDropout = c.canal;
    EXPECT_EQ(hoja.lector.AroAt(1, 2), c.valor) << "canal '" << c.canal << "'";
  }
  for (auto [x, y] : std::initializer_list<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -1}, {4, 0}, {0, 3}})
    EXPECT_EQ(hoja.lector.AroAt(x, y), std::nullopt) << "off the image at " << x << "," << y;
}

TEST(PuntajeAro, DarkRingOnPaperScoresFullDarkness) {
  Hoja hoja(60, 60);
  hoja.Aro(30, 30, 6);
  EXPECT_EQ(hoja.lector.PuntajeAro(30, 30, 6), 255.0);
  // At the edge only the inside samples count, each circle divided by its own count.
  Hoja borde(60, 60);
  borde.Aro(0, 30, 6);
  EXPECT_EQ(borde.lector.PuntajeAro(0, 30, 6), 255.0);
  // Plain paper, and a centre whose samples all fall off the image.
  EXPECT_EQ(hoja.lector.PuntajeAro(10, 50, 3), 0.0);
  EXPECT_EQ(hoja.lector.PuntajeAro(-100, 30, 6), 0.0);
  EXPECT_EQ(hoja.lector.PuntajeAro(30, 1e300, 6), 0.0);
}

// One black pixel on white, r = 6: the ring circles (5.3 and 6.7) sample 32 pixels, the
// outer circle (9) 16.
TEST(PuntajeAro, OneDarkPixelWeighsByItsCircle) {
  struct Caso {
    int32_t dx, dy;
    double puntaje;
  };
  const Caso casos[] = {{5, 0, 255.0 / 32}, {7, 0, 255.0 / 32}, {0, 7, 255.0 / 32}, {-5, 0, 255.0 / 32},
                        {9, 0, -255.0 / 16}, {0, -9, -255.0 / 16}, {6, 0, 0.0}, {10, 0, 0.0}, {0, 0, 0.0}};
  for (const Caso& c : casos) {
    Hoja hoja(40, 40);
    hoja.img.PixelesMut()[(20 + c.dx) + (20 + c.dy) * 40] = 0;
    EXPECT_EQ(hoja.lector.PuntajeAro(20, 20, 6), c.puntaje) << "dark pixel at " << c.dx << "," << c.dy;
  }
}

TEST(BusquedaLocal, FindsRingsThreePixelsOff) {
  Hoja hoja(200, 80);
  std::vector<Point> puntos;
  for (int k = 0; k < 5; ++k) {
    puntos.push_back({30.0 + 35 * k, 40});
    hoja.Aro(30.0 + 35 * k + 3, 40 - 2, 10);
  }
  const ResultadoBusqueda rb = hoja.lector.BusquedaLocal(puntos, 10, std::nullopt, std::nullopt);
  EXPECT_EQ(rb.Dx, 3);
  EXPECT_EQ(rb.Dy, -2);
  EXPECT_FALSE(rb.EnTope) << "the default range for r = 10 is 4";
  EXPECT_GE(rb.Puntaje, 22.0);
}

// Rings 18 px below the points, away from everything the unshifted place samples, so the
// unshifted score is 0 and the shifted one is the mean ring darkness.
TEST(BusquedaLocal, GainOfExactlyFourAccepts) {
  struct Caso {
    std::vector<int32_t> oscuridades;  // one ring per point
    bool acepta;
    double puntaje;
  };
  const Caso casos[] = {
      {{4}, true, 4.0}, {{3}, false, 0.0}, {{5, 4, 3}, true, 4.0}, {{4, 4, 3}, false, 0.0}};
  for (const Caso& c : casos) {
    Hoja hoja(200, 80);
    std::vector<Point> puntos;
    for (size_t k = 0; k < c.oscuridades.size(); ++k) {
      puntos.push_back({30.0 + 50 * k, 20});
      hoja.AroTenue(30.0 + 50 * k, 38, 6, c.oscuridades[k]);
    }
    const ResultadoBusqueda rb = hoja.lector.BusquedaLocal(puntos, 6, 20, 2);
    EXPECT_EQ(rb.Dy, c.acepta ? 18 : 0) << "rings of darkness " << ::testing::PrintToString(c.oscuridades);
    EXPECT_EQ(rb.Dx, 0);
    EXPECT_FALSE(rb.EnTope);
    EXPECT_EQ(rb.Puntaje, c.puntaje);
  }
}

TEST(BusquedaLocal, EqualScoresKeepTheMostNegativeShift) {
  Hoja hoja(80, 100);
  hoja.Aro(40, 50 - 10, 6);
  hoja.Aro(40, 50 + 10, 6);
  const ResultadoBusqueda rb = hoja.lector.BusquedaLocal({{40, 50}}, 6, 10, 0);
  EXPECT_EQ(rb.Dy, -10);
  EXPECT_TRUE(rb.EnTope);
}

TEST(BusquedaLocal, RangeEdgesAndTheStepOfTwo) {
  struct Caso {
    int32_t anilloDy, anilloDx;
    std::optional<int32_t> alcanceY, alcanceX;
    int32_t dy, dx;
    bool enTope;
  };
  const Caso casos[] = {
      {4, 0, 7, 0, 4, 0, true},     // even shift found by the refinement after odd rows; range 0 in x
      {4, 0, 6, 2, 4, 0, false},    // step 1
      {-6, 0, 6, 2, -6, 0, true},   // on the vertical edge
      {0, 2, 3, 2, 0, 2, true},     // on the horizontal edge
      {8, 0, 7, 2, 7, 0, true},     // the refinement never tries A + 1
      {0, -3, std::nullopt, std::nullopt, 0, -2, true},  // default range 2 for r = 6
  };
  for (const Caso& c : casos) {
    Hoja hoja(100, 100);
    hoja.Aro(50 + c.anilloDx, 50 + c.anilloDy, 6);
    const ResultadoBusqueda rb = hoja.lector.BusquedaLocal({{50, 50}}, 6, c.alcanceY, c.alcanceX);
    EXPECT_EQ(rb.Dy, c.dy) << "ring at (" << c.anilloDx << "," << c.anilloDy << ")";
    EXPECT_EQ(rb.Dx, c.dx) << "ring at (" << c.anilloDx << "," << c.anilloDy << ")";
    EXPECT_EQ(rb.EnTope, c.enTope) << "ring at (" << c.anilloDx << "," << c.anilloDy << ")";
  }
}

// Above a range of 6 the vertical scan visits odd rows only: a ring 18 rows up is seen at
// 17 and 19 (three quarters of its score), so a weaker ring at 11 can win the scan, and the
// refinement then looks only around 11.
TEST(BusquedaLocal, StepOfTwoSeesEvenRowsOnlyThroughTheRefinement) {
  struct Caso {
    int32_t oscuridadAbajo;
    int32_t dy;
  };
  for (const Caso& c : {Caso{220, 11}, Caso{180, -18}}) {
    Hoja hoja(100, 100);
    hoja.Aro(50, 60 - 18, 6);
    hoja.AroTenue(50, 60 + 11, 6, c.oscuridadAbajo);
    EXPECT_EQ(hoja.lector.BusquedaLocal({{50, 60}}, 6, 19, 0).Dy, c.dy) << "lower ring " << c.oscuridadAbajo;
  }
}

// Small rings 6 up (strong) and 5 down (weaker): a range of 6 steps by one and finds the
// strong ring; a range of 7 steps by two, sees the strong one only off-centre, and keeps 5.
TEST(BusquedaLocal, StepTurnsToTwoAboveARangeOfSix) {
  Hoja hoja(100, 100);
  hoja.Aro(50, 50 - 6, 2.5, 0, 1.0);
  hoja.AroTenue(50, 50 + 5, 2.5, 220, 1.0);
  EXPECT_EQ(hoja.lector.BusquedaLocal({{50, 50}}, 2.5, 6, 0).Dy, -6);
  EXPECT_EQ(hoja.lector.BusquedaLocal({{50, 50}}, 2.5, 7, 0).Dy, 5);
}

TEST(BusquedaLocal, NoPointsGivesNaNAndNoShift) {
  Hoja hoja(20, 20);
  const ResultadoBusqueda rb = hoja.lector.BusquedaLocal({}, 10, std::nullopt, std::nullopt);
  EXPECT_EQ(rb.Dx, 0);
  EXPECT_EQ(rb.Dy, 0);
  EXPECT_FALSE(rb.EnTope);
  EXPECT_TRUE(std::isnan(rb.Puntaje));
}

TEST(BusquedaLocal, QuestionOffTheImageGetsNoShift) {
  Hoja hoja(50, 50);
  hoja.Aro(25, 25, 6);
  const ResultadoBusqueda rb = hoja.lector.BusquedaLocal({{-500, 25}, {25, 9000}}, 6, std::nullopt, std::nullopt);
  EXPECT_EQ(rb.Dx, 0);
  EXPECT_EQ(rb.Dy, 0);
  EXPECT_EQ(rb.Puntaje, 0.0);
}

TEST(BusquedaLocal, BoundsOnRadiusAndRange) {
  Hoja hoja(300, 300);
  auto limite = [&](double r, std::optional<int32_t> ay) {
    try {
      hoja.lector.BusquedaLocal({{150, 150}}, r, ay, 2);
    } catch (const Failure& f) {
      return f.kind() == FailureKind::Limit;
    }
    return false;
  };
  EXPECT_TRUE(limite(128.5, std::nullopt)) << "radius above 128 px";
  EXPECT_TRUE(limite(6, 1025)) << "range above 1024 px";
  EXPECT_TRUE(limite(6, 2147483647)) << "range at the 32-bit limit";
  EXPECT_FALSE(limite(-1e300, 1024)) << "a negative radius or range is harmless";
  EXPECT_FALSE(limite(std::nan(""), -2147483647 - 1));

  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) hoja.lector.BusquedaLocal({{150, 150}, {160, 150}}, 128, 1024, 1024);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 1000.0) << "50 searches at the largest radius and ranges";
}

}  // namespace
}  // namespace omr
