// Decompression bombs: tiny PNG and JPEG files whose headers declare a huge picture must be
// refused from the header alone, at once and without allocating the picture.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/proceso.h"

using namespace omr_test;

namespace {

const std::string kDemasiadoGrande =
    R"({"ok":false,"lectura":true,"error":"La imagen es demasiado grande. Escanéala a 300 DPI."})";
const std::string kPlantilla =
    R"({"page_width":1000,"page_height":1414,"registration":[[40,40],[960,40],[960,1374],[40,1374]],"blocks":[]})";

uint32_t Crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void Be32(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void Trozo(std::string& png, const std::string& tipo, const std::string& datos) {
  Be32(png, static_cast<uint32_t>(datos.size()));
  png += tipo + datos;
  Be32(png, Crc32(tipo + datos));
}

// A zlib stream of `repeticiones` x 258 + 1 zero bytes: one literal, then length-258 copies at
// distance 1, fixed Huffman codes (13 bits per copy), so a few KB inflate to hundreds of KB.
std::string CerosComprimidos(int repeticiones) {
  std::string z("\x78\x01", 2);
  uint32_t acc = 0;
  int n = 0;
  auto bits = [&](uint32_t v, int cuantos) {  // LSB first
    acc |= v << n;
    n += cuantos;
    while (n >= 8) {
      z += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      n -= 8;
    }
  };
  auto codigo = [&](uint32_t c, int largo) {  // Huffman codes go MSB first
    for (int k = largo - 1; k >= 0; --k) bits((c >> k) & 1u, 1);
  };
  bits(1, 1);                 // final block
  bits(1, 2);                 // fixed Huffman
  codigo(0x30, 8);            // literal 0
  for (int i = 0; i < repeticiones; ++i) {
    codigo(0xC5, 8);          // length 258 (code 285)
    codigo(0, 5);             // distance 1
  }
  codigo(0, 7);               // end of block (256)
  if (n > 0) bits(0, 8 - n);
  // Adler-32 of zeros: the byte sum stays 1 and the running sum grows by 1 per byte.
  const uint64_t total = static_cast<uint64_t>(repeticiones) * 258 + 1;
  Be32(z, (static_cast<uint32_t>(total % 65521) << 16) | 1u);
  return z;
}

std::string PngBomba(uint32_t w, uint32_t h) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  Be32(ihdr, w);
  Be32(ihdr, h);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  Trozo(png, "IHDR", ihdr);
  Trozo(png, "IDAT", CerosComprimidos(1500));
  Trozo(png, "IEND", "");
  return png;
}

// A genuine small JPEG whose frame header is then made to declare w x h.
std::string JpgBomba(uint16_t w, uint16_t h) {
  const int lado = 64;
  std::vector<unsigned char> px(lado * lado * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 7);
  std::string jpg;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &jpg, lado, lado, 3, px.data(), 90);
  const size_t sof = jpg.find("\xFF\xC0", 2);
  if (sof == std::string::npos || sof + 9 > jpg.size()) return {};
  jpg[sof + 5] = static_cast<char>(h >> 8);
  jpg[sof + 6] = static_cast<char>(h & 0xFF);
  jpg[sof + 7] = static_cast<char>(w >> 8);
  jpg[sof + 8] = static_cast<char>(w & 0xFF);
  return jpg;
}

class Bombas : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = DirTemporal();
    plantilla_ = dir_ + "/plantilla.json";
    Guardar(plantilla_, kPlantilla);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Corrida Leer(const std::string& nombre, const std::string& bytes) {
    const std::string ruta = dir_ + "/" + nombre;
    Guardar(ruta, bytes);
    return Ejecutar({"--imagen=" + ruta, "--plantilla=" + plantilla_});
  }

  std::string dir_, plantilla_;
};

struct Bomba {
  const char* nombre;
  bool png;
  uint32_t w, h;
};

const Bomba kBombas[] = {
    {"png_60000x60000", true, 60000, 60000},
    {"png_20000x20000", true, 20000, 20000},
    {"png_10000x5001", true, 10000, 5001},
    {"jpg_60000x60000", false, 60000, 60000},
    {"jpg_20000x20000", false, 20000, 20000},
    {"jpg_10000x5001", false, 10000, 5001},
};

class Bomb : public Bombas, public ::testing::WithParamInterface<Bomba> {};

}  // namespace

TEST_P(Bomb, IsRefusedFromItsHeaderAtOnce) {
  const Bomba& b = GetParam();
  const std::string bytes = b.png ? PngBomba(b.w, b.h) : JpgBomba(static_cast<uint16_t>(b.w), static_cast<uint16_t>(b.h));
  ASSERT_GT(bytes.size(), 100u);
  ASSERT_LT(bytes.size(), 8192u);

  const Corrida c = Leer(b.png ? "bomba.png" : "bomba.jpg", bytes);
  EXPECT_FALSE(c.colgado);
  EXPECT_EQ(c.senal, 0);
  EXPECT_EQ(c.out, kDemasiadoGrande);
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.err, "");
  EXPECT_LT(c.segundos, 0.2 * kLento) << "took " << c.segundos << " s";
  if (!kSanitizado) {
    EXPECT_LT(c.picoKb, 64 * 1024) << "peak resident memory " << c.picoKb << " KiB";
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, Bomb, ::testing::ValuesIn(kBombas),
                         [](const ::testing::TestParamInfo<Bomba>& i) { return std::string(i.param.nombre); });

// The same generators with a modest size give files that decode, so the refusals above come
// from the declared size and not from broken data.
TEST_F(Bombas, TheSameFilesWithAModestSizeDecode) {
  for (const bool esPng : {true, false}) {
    const std::string bytes = esPng ? PngBomba(64, 64) : JpgBomba(64, 64);
    const Corrida c = Leer(esPng ? "chica.png" : "chica.jpg", bytes);
    const char* caso = esPng ? "PNG 64x64" : "JPEG 64x64";
    EXPECT_EQ(c.err, "") << caso;
    EXPECT_EQ(c.out.find("demasiado grande"), std::string::npos) << caso << ": " << c.out;
    EXPECT_EQ(c.out.find("no es una imagen"), std::string::npos) << caso << ": " << c.out;
    EXPECT_EQ(c.senal, 0) << caso;
  }
}
