/*
 * Checks turning, scaling and opening of images against small pictures whose right answer can be
 * worked out by hand or by a plain second computation. Sources are painted in memory, encoded to
 * PNG or JPEG where decoding is to be exercised, and read back through Imagen. Scaling is compared
 * with a bilinear formula written out here, and then serves as the reference for the reduced
 * opening, which must give the same pixels as opening, turning and scaling in turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "omr/image/Decodificador.h"
#include "omr/image/Imagen.h"
#include "omr/json/Failure.h"
#include "omr/model/Records.h"
#include "tests/image/Muestras.h"

using namespace omr;
using namespace omr::muestras;

namespace {

// Both messages are compared character by character with the exception text, so a change of
// wording in the library has to be made here too.
constexpr const char* kNoEsImagen = "El archivo no es una imagen válida.";
constexpr const char* kDemasiadoGrande = "La imagen es demasiado grande. Escanéala a 300 DPI.";

// Pixels as a grid of letters, row by row, so a turn can be compared with a drawing.
std::vector<std::string> Filas(const Imagen& img) {
  std::vector<std::string> f;
  for (int32_t y = 0; y < img.H(); ++y) {
    std::string s;
    // Only the low byte of a pixel survives the cast, which is where DeFilas puts the letter, so
    // the two undo each other.
    for (int32_t x = 0; x < img.W(); ++x) s += static_cast<char>(img.At(x, y));
    f.push_back(s);
  }
  return f;
}
Imagen DeFilas(const std::vector<std::string>& f) {
  // The first row sets the width, so a drawing needs at least one row and no row may be shorter
  // than the first.
  return Pintada(static_cast<int32_t>(f[0].size()), static_cast<int32_t>(f.size()),
                 [&](int32_t x, int32_t y) { return static_cast<int32_t>(f[y][x]); });
}

std::string MensajeAbrir(const Bytes& datos) {
  try {
    Imagen::Abrir(datos);
  } catch (const OmrException& e) {
    return e.what();
  }
  // Differs from both expected messages, so data that opens by mistake fails the comparison and
  // shows up by this text.
  return "(opened)";
}

}  // namespace

TEST(Girar, TurnTable) {
  const Imagen ab = DeFilas({"AB"});
  const Imagen abc = DeFilas({"abc", "def"});
  struct Caso {
    const Imagen* src;
    int32_t grados;
    std::vector<std::string> esperado;
  };
  // A positive angle turns counter-clockwise: at 90 the last column, read downwards, becomes the
  // first row, so "abc" over "def" gives "cf", "be", "ad". Angles wrap round the circle, so -90
  // equals 270 and 450 equals 90.
  const Caso casos[] = {
      {&ab, 90, {"B", "A"}},    {&ab, 270, {"A", "B"}},  {&ab, -90, {"A", "B"}},
      {&ab, 180, {"BA"}},       {&ab, 450, {"B", "A"}},  {&abc, 90, {"cf", "be", "ad"}},
      {&abc, 270, {"da", "eb", "fc"}}, {&abc, 180, {"fed", "cba"}}, {&abc, -270, {"cf", "be", "ad"}},
  };
  for (const auto& c : casos) EXPECT_EQ(Filas(c.src->Girar(c.grados)), c.esperado) << "turn by " << c.grados;
}

TEST(Girar, FullCirclesReturnTheSameImage) {
  const Imagen ab = DeFilas({"AB"});
  for (int32_t g : {0, 360, -720}) EXPECT_TRUE(ab.Girar(g).SameAs(ab)) << "turn by " << g;
  EXPECT_FALSE(ab.Girar(180).SameAs(ab));
}

TEST(Girar, OnlyQuarterTurns) {
  const Imagen ab = DeFilas({"AB"});
  for (int32_t g : {45, 100, -1}) {
    try {
      ab.Girar(g);
      ADD_FAILURE() << "turn by " << g << " must fail";
    } catch (const Failure& e) {
      EXPECT_EQ(e.kind(), FailureKind::Argument);
      EXPECT_STREQ(e.what(), "Solo giros de 90 en 90.");
    }
  }
}

TEST(Escalar, HalvingRoundsHalvesToEven) {
  // Every 2 x 2 block has the channel columns 0|1 (red), 1|2 (green) and 2|3 (blue), so each
  // block mixes to 0.5, 1.5 and 2.5.
  const Imagen src = Pintada(4, 4, [](int32_t x, int32_t) {
    const int32_t c = x % 2;
    return (c << 16) | ((1 + c) << 8) | (2 + c);
  });
  const Imagen r = src.Escalar(2);
  ASSERT_EQ(r.W(), 2);
  ASSERT_EQ(r.H(), 2);
  // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2 and 2.5 to 2. Rounding halves up would
  // give 1, 2 and 3.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.Pixeles()[i], (0 << 16) | (2 << 8) | 2) << "pixel " << i;

  // Rows are mixed after columns: top 0, bottom 3 gives 1.5, which goes to 2.
  const Imagen filas = Pintada(4, 4, [](int32_t, int32_t y) { return (y % 2) * 3; });
  EXPECT_EQ(filas.Escalar(2).At(1, 1), 2);
}

TEST(Escalar, Sizes) {
  struct Caso {
    int32_t w, h, ancho, ew, eh;
  };
  // The height is H * ancho / W cut down to a whole number: 333 * 500 / 1000 = 166.5 gives 166,
  // and 3 * 2 / 10 gives 0. An empty result is a valid image, not a failure.
  const Caso casos[] = {{1000, 333, 500, 500, 166}, {1, 1, 3, 3, 3}, {5, 3, 0, 0, 0}, {10, 3, 2, 2, 0}, {4, 0, 2, 2, 0}};
  for (const auto& c : casos) {
    const Imagen r = Uniforme(c.w, c.h, 0x123456).Escalar(c.ancho);
    EXPECT_EQ(r.W(), c.ew) << c.w << "x" << c.h << " to " << c.ancho;
    EXPECT_EQ(r.H(), c.eh) << c.w << "x" << c.h << " to " << c.ancho;
  }
}

TEST(Escalar, ZeroWidthSourceIsAnArgumentFailure) {
  try {
    // The height comes from dividing by the source width, so width 0 must be refused, while a
    // source of height 0 is accepted above.
    Imagen(0, 3).Escalar(2);
    ADD_FAILURE() << "a source of width 0 has no scale";
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::Argument);
  }
}

TEST(Escalar, OnePixelFillsTheWholeResult) {
  const Imagen src = Uniforme(1, 1, 0x0A0B0C);
  const Imagen r = src.Escalar(3);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(r.Pixeles()[i], 0x0A0B0C) << "pixel " << i;
  // The result has the same size and colour as the source here, so SameAs must tell images apart
  // by more than their pixels.
  EXPECT_FALSE(src.Escalar(1).SameAs(src)) << "scaling always builds a new image";
}

// Seeded noise, so that every channel of every neighbour differs.
Imagen Ruido(int32_t w, int32_t h, uint32_t semilla) {
  return Pintada(w, h, [&](int32_t x, int32_t y) {
    // Unsigned arithmetic wraps by definition, so the same x, y and seed give the same colour on
    // every run.
    uint32_t v = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ semilla;
    v ^= v >> 13;
    v *= 0x5BD1E995u;
    v ^= v >> 15;
    return static_cast<int32_t>(v & 0xFFFFFF);
  });
}

TEST(Escalar, EveryPixelFollowsTheBilinearFormula) {
  // The formula as written, with nearbyint itself, against the resampler's own rounding.
  auto esperado = [](const Imagen& src, int32_t ancho, int32_t x, int32_t y) {
    // The product is taken in 64 bits so that it cannot overflow before the division. Width 1
    // gives 23 * 1 / 37 = 0 rows, so the loops below never ask for a pixel there and H / alto is
    // not divided by zero.
    const int32_t W = src.W(), H = src.H(), alto = static_cast<int32_t>(int64_t{H} * ancho / W);
    auto vecino = [](double f, int32_t lim, int32_t& a, int32_t& b, double& t) {
      // Positions outside the image clamp to the edge. Growing 37 to 111, x = 0 maps to -0.33,
      // which gives pixel 0 with weight 0; x = 110 maps to 36.33, where both neighbours are pixel
      // 36.
      a = std::min(std::max(static_cast<int32_t>(std::floor(f)), 0), lim - 1);
      b = std::min(a + 1, lim - 1);
      t = std::min(std::max(f - a, 0.0), 1.0);
    };
    int32_t x0, x1, y0, y1;
    double tx, ty;
    vecino((x + 0.5) * (static_cast<double>(W) / ancho) - 0.5, W, x0, x1, tx);
    vecino((y + 0.5) * (static_cast<double>(H) / alto) - 0.5, H, y0, y1, ty);
    int32_t p = 0;
    for (int32_t shift : {16, 8, 0}) {
      auto c = [&](int32_t xx, int32_t yy) { return (src.At(xx, yy) >> shift) & 0xFF; };
      const double v = (c(x0, y0) * (1 - tx) + c(x1, y0) * tx) * (1 - ty) + (c(x0, y1) * (1 - tx) + c(x1, y1) * tx) * ty;
      p |= static_cast<int32_t>(std::nearbyint(v)) << shift;
    }
    return p;
  };
  const Imagen src = Ruido(37, 23, 7);
  // Covers strong and slight shrinking, the unchanged width 37, and growing by an uneven and by a
  // whole factor.
  for (int32_t ancho : {1, 5, 16, 36, 37, 50, 111}) {
    const Imagen r = src.Escalar(ancho);
    for (int32_t y = 0; y < r.H(); ++y)
      for (int32_t x = 0; x < r.W(); ++x)
        ASSERT_EQ(r.At(x, y), esperado(src, ancho, x, y)) << "width " << ancho << ", pixel (" << x << ", " << y << ")";
  }
}

TEST(AbrirReducida, SameAsAbrirThenEscalar) {
  struct Caso {
    int32_t w, h, lado;
  };
  // The width is rounded to nearest but the height is cut down, so the long side can miss lado:
  // 100 x 170 to 160 gives width 94 and height 170 * 94 / 100 = 159, and 3 x 1601 to 1600 keeps
  // width 3 and so height 1601.
  const Caso casos[] = {{170, 100, 160}, {100, 170, 160}, {160, 90, 160}, {1601, 3, 1600},
                        {3, 1601, 1600}, {90, 40, 32},    {40, 40, 40}};
  for (const auto& c : casos) {
    const Bytes png = Png(Ruido(c.w, c.h, static_cast<uint32_t>(c.w * 31 + c.h)));
    for (int32_t grados : {0, 90, 180, 270, -90, 450}) {
      Imagen esperada = Imagen::Abrir(png).Girar(grados);
      const int32_t m = std::max(esperada.W(), esperada.H());
      // Strictly greater: an image that already fits, such as 160 x 90 for 160, keeps its size and
      // is never enlarged.
      if (m > c.lado)
        esperada = esperada.Escalar(static_cast<int32_t>(std::lround((esperada.W() * double(c.lado)) / m)));
      const Imagen r = Imagen::AbrirReducida(png, grados, c.lado);
      // The sizes must stop the test when they differ, because the std::equal below reads as many
      // pixels from esperada as r has.
      ASSERT_EQ(r.W(), esperada.W()) << c.w << "x" << c.h << " turned " << grados;
      ASSERT_EQ(r.H(), esperada.H()) << c.w << "x" << c.h << " turned " << grados;
      EXPECT_TRUE(std::equal(r.Pixeles(), r.Pixeles() + size_t(r.W()) * r.H(), esperada.Pixeles()))
          << c.w << "x" << c.h << " turned " << grados << " to " << c.lado << ": the one-pass path changed a pixel";
    }
  }
  try {
    Imagen::AbrirReducida(Png(Ruido(4, 4, 1)), 45, 1600);
    ADD_FAILURE() << "only quarter turns";
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::Argument);
  }
  try {
    Imagen::AbrirReducida(Bytes{0x89, 'P', 'N', 'G'}, 0, 1600);
    ADD_FAILURE() << "bytes that do not decode must fail";
  } catch (const OmrException& e) {
    EXPECT_STREQ(e.what(), kNoEsImagen);
  }
}

TEST(Abrir, PackedRgbFromPngAndGrayJpeg) {
  const Imagen src = Pintada(3, 2, [](int32_t x, int32_t y) { return (x * 80 << 16) | (y * 90 << 8) | (x + y); });
  const Imagen png = Imagen::Abrir(Png(src));
  ASSERT_EQ(png.W(), 3);
  ASSERT_EQ(png.H(), 2);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(png.Pixeles()[i], src.Pixeles()[i]) << "pixel " << i;

  // Alpha is dropped, not blended: a fully transparent pixel keeps its colour.
  const uint8_t rgba[] = {10, 20, 30, 0, 40, 50, 60, 255};
  const Imagen a = Imagen::Abrir(CodificarPng(2, 1, 4, rgba));
  EXPECT_EQ(a.At(0, 0), 0x0A141E);
  EXPECT_EQ(a.At(1, 0), 0x28323C);

  const Imagen gris = Imagen::Abrir(JpgGris(16, 8, 77));
  // JPEG is lossy, so the level 77 itself is not demanded, only equal channels and an empty top
  // byte.
  for (int32_t i = 0; i < 16 * 8; ++i) {
    const int32_t p = gris.Pixeles()[i];
    ASSERT_TRUE(((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF) && (p >> 24) == 0)
        << "a gray JPEG must give red = green = blue, pixel " << i;
  }
}

TEST(Abrir, DataThatDoesNotDecode) {
  Bytes cortado = Png(Uniforme(4, 4, 0xFFFFFF));
  cortado.resize(cortado.size() / 2);
  const Bytes casos[] = {{0xFF, 0xD8, 0xFF, 0xD9}, {}, {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5}, cortado};
  for (const auto& d : casos) EXPECT_EQ(MensajeAbrir(d), kNoEsImagen) << d.size() << " bytes";
}

TEST(Abrir, CeilingIsCheckedOnTheHeaderBeforeDecoding) {
  // Header-only files: a size within the ceiling goes on to decoding (and fails there), one
  // above it is refused at once, before a pixel is allocated.
  EXPECT_EQ(MensajeAbrir(CabeceraPng(10000, 5000)), kNoEsImagen);
  // One row more makes 50,010,000 pixels, against the 50,000,000 that the line above lets through
  // to decoding.
  EXPECT_EQ(MensajeAbrir(CabeceraPng(10000, 5001)), kDemasiadoGrande);
  EXPECT_EQ(MensajeAbrir(CabeceraPng(10000, 10000)), kDemasiadoGrande) << "a decompression bomb";

  Bytes sof = {0xFF, 0xD8};
  Put(sof, Segmento(0xC0, {8, 0x1F, 0x40, 0x1F, 0x40, 1, 1, 0x11, 0}));  // 8000 x 8000, one component
  EXPECT_EQ(MensajeAbrir(sof), kDemasiadoGrande) << "a JPEG frame header above the ceiling";
}

TEST(Abrir, ExactlyFiftyMillionPixelsPass) {
  const Imagen img = Imagen::Abrir(PngNegro1Bit(10000, 5000));
  EXPECT_EQ(img.W(), 10000);
  EXPECT_EQ(img.H(), 5000);
  // The last pixel of the last row shows that decoding reached the end of the image.
  EXPECT_EQ(img.At(9999, 4999), 0);
}
