#include <gtest/gtest.h>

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

constexpr const char* kNoEsImagen = "El archivo no es una imagen válida.";
constexpr const char* kDemasiadoGrande = "La imagen es demasiado grande. Escanéala a 300 DPI.";

// Pixels as a grid of letters, row by row, so a turn can be compared with a drawing.
std::vector<std::string> Filas(const Imagen& img) {
  std::vector<std::string> f;
  for (int32_t y = 0; y < img.H(); ++y) {
    std::string s;
    for (int32_t x = 0; x < img.W(); ++x) s += static_cast<char>(img.At(x, y));
    f.push_back(s);
  }
  return f;
}
Imagen DeFilas(const std::vector<std::string>& f) {
  return Pintada(static_cast<int32_t>(f[0].size()), static_cast<int32_t>(f.size()),
                 [&](int32_t x, int32_t y) { return static_cast<int32_t>(f[y][x]); });
}

std::string MensajeAbrir(const Bytes& datos) {
  try {
    Imagen::Abrir(datos);
  } catch (const OmrException& e) {
    return e.what();
  }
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
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.Pixeles()[i], (0 << 16) | (2 << 8) | 2) << "pixel " << i;

  // Rows are mixed after columns: top 0, bottom 3 gives 1.5, which goes to 2.
  const Imagen filas = Pintada(4, 4, [](int32_t, int32_t y) { return (y % 2) * 3; });
  EXPECT_EQ(filas.Escalar(2).At(1, 1), 2);
}

TEST(Escalar, Sizes) {
  struct Caso {
    int32_t w, h, ancho, ew, eh;
  };
  const Caso casos[] = {{1000, 333, 500, 500, 166}, {1, 1, 3, 3, 3}, {5, 3, 0, 0, 0}, {10, 3, 2, 2, 0}, {4, 0, 2, 2, 0}};
  for (const auto& c : casos) {
    const Imagen r = Uniforme(c.w, c.h, 0x123456).Escalar(c.ancho);
    EXPECT_EQ(r.W(), c.ew) << c.w << "x" << c.h << " to " << c.ancho;
    EXPECT_EQ(r.H(), c.eh) << c.w << "x" << c.h << " to " << c.ancho;
  }
}

TEST(Escalar, ZeroWidthSourceIsAnArgumentFailure) {
  try {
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
  EXPECT_FALSE(src.Escalar(1).SameAs(src)) << "scaling always builds a new image";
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
  EXPECT_EQ(img.At(9999, 4999), 0);
}
