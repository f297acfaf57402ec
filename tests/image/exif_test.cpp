#include <gtest/gtest.h>

#include <random>
#include <string>

#include "omr/image/Imagen.h"
#include "tests/image/Muestras.h"

using namespace omr;
using namespace omr::muestras;

namespace {

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kApp0 = Segmento(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});

Bytes Jpeg(std::initializer_list<Bytes> partes) {
  Bytes b = kSoi;
  for (const auto& p : partes) Put(b, p);
  Put(b, {0xFF, 0xDA, 0, 2});  // start of scan ends every walk
  return b;
}

// An Exif APP1 whose TIFF header is raw bytes (for broken and hostile blocks).
Bytes App1Crudo(const Bytes& tiff) { return App1Exif(tiff); }

// Ten entries, the orientation eighth, with junk in the type and count fields.
Bytes DiezEntradas() {
  Bytes t = {0x4D, 0x4D, 0, 42, 0, 0, 0, 8, 0, 10};
  for (int i = 0; i < 10; ++i) {
    Be16(t, i == 7 ? 0x0112 : 0x0100 + i);
    Put(t, {0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF});
    Be16(t, i == 7 ? 8 : 3);
    Put(t, {0x77, 0x77});
  }
  return t;
}

}  // namespace

TEST(OrientacionExif, Table) {
  const Bytes mm6 = App1Exif(Tiff(false, {{0x0100, 5}, {0x0112, 6}}));
  const Bytes ii6 = App1Exif(Tiff(true, {{0x0112, 6}}));
  const Bytes xmp = Segmento(0xE1, {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e'});
  const Bytes sinTag = App1Exif(Tiff(false, {{0x0100, 3}}));

  Bytes otroOrden = Tiff(false, {{0x0112, 6}});
  otroOrden[0] = otroOrden[1] = 0x00;  // only 49 means little-endian
  Bytes offsetLejos = Tiff(false, {{0x0112, 6}});
  offsetLejos[4] = 0x7F, offsetLejos[5] = offsetLejos[6] = offsetLejos[7] = 0xFF;
  Bytes offsetMinimo = Tiff(false, {{0x0112, 6}});
  offsetMinimo[4] = 0x80, offsetMinimo[5] = offsetMinimo[6] = offsetMinimo[7] = 0x00;
  Bytes offsetAntes = Tiff(false, {{0x0112, 6}});
  offsetAntes[4] = offsetAntes[5] = offsetAntes[6] = 0xFF, offsetAntes[7] = 0xE0;  // -32
  // A directory inside the APP0 body before the Exif header, reached by offset -24.
  Bytes atras = {0, 1};
  Be16(atras, 0x0112), Put(atras, {0, 3, 0, 0, 0, 1}), Be16(atras, 8), Put(atras, {0, 0});
  Bytes hacia = {'E', 'x', 'i', 'f', 0, 0};
  Put(hacia, {0x4D, 0x4D, 0, 42, 0xFF, 0xFF, 0xFF, 0xE8});  // T = 30, D = 6
  Bytes negativoDentro = kSoi;
  Put(negativoDentro, Segmento(0xE0, atras));  // FF E0 00 10 then 14 body bytes
  Put(negativoDentro, Segmento(0xE1, hacia));

  Bytes muchas = {0x4D, 0x4D, 0, 42, 0, 0, 0, 8, 0xFF, 0xFF};  // 65535 entries, none there
  Bytes cortada = Tiff(false, {{0x0100, 1}, {0x0112, 6}});
  cortada.resize(cortada.size() - 12);  // the orientation entry is cut off

  struct Caso {
    const char* nombre;
    Bytes datos;
    int32_t esperado;
  };
  const Caso casos[] = {
      {"three bytes", {0xFF, 0xD8, 0xFF}, 1},
      {"not a JPEG start", {0x89, 'P', 'N', 'G', 0, 0, 0, 0}, 1},
      {"big-endian after APP0", Jpeg({kApp0, mm6}), 6},
      {"little-endian", Jpeg({kApp0, ii6}), 6},
      {"XMP APP1 passed over", Jpeg({xmp, mm6}), 6},
      {"first Exif decides", Jpeg({sinTag, mm6}), 1},
      {"eighth of ten entries", Jpeg({App1Crudo(DiezEntradas())}), 8},
      {"scan before Exif", [&] { Bytes b = kSoi; Put(b, {0xFF, 0xDA, 0, 2}); Put(b, mm6); return b; }(), 1},
      {"chain lands off FF", [&] { Bytes b = kSoi; Put(b, {0xFF, 0xE0, 0, 3, 0, 0x00}); Put(b, mm6); return b; }(), 1},
      {"length 0 moves on by 2 onto its own length", [&] { Bytes b = kSoi; Put(b, {0xFF, 0xE0, 0, 0}); Put(b, mm6); return b; }(), 1},
      {"length 1 moves on by 3", [&] { Bytes b = kSoi; Put(b, {0xFF, 0xE0, 0, 1}); Put(b, mm6); return b; }(), 1},
      {"header byte 00 is big-endian", Jpeg({App1Crudo(otroOrden)}), 6},
      {"offset past the end", Jpeg({App1Crudo(offsetLejos)}), 1},
      {"most negative offset", Jpeg({App1Crudo(offsetMinimo)}), 1},
      {"offset before the start", [&] { Bytes b = kSoi; Put(b, App1Crudo(offsetAntes)); return b; }(), 1},
      {"negative offset within the data", negativoDentro, 8},
      {"huge entry count", Jpeg({App1Crudo(muchas)}), 1},
      {"entry table cut off", [&] { Bytes b = kSoi; Put(b, App1Crudo(cortada)); return b; }(), 1},
      {"header too short", [&] { Bytes b = kSoi; Put(b, App1Crudo({0x4D, 0x4D, 0, 42, 0, 0})); return b; }(), 1},
      {"zero entries", Jpeg({App1Crudo({0x4D, 0x4D, 0, 42, 0, 0, 0, 8, 0, 0})}), 1},
      {"value unvalidated", Jpeg({App1Exif(Tiff(true, {{0x0112, 65535}}))}), 65535},
      {"value zero", Jpeg({App1Exif(Tiff(false, {{0x0112, 0}}))}), 0},
      {"all FF", Bytes(64, 0xFF), 1},
  };
  for (const auto& c : casos) EXPECT_EQ(Imagen::OrientacionExif(c.datos), c.esperado) << c.nombre;
}

TEST(OrientacionExif, TruncatedAndDamagedFilesAreAnsweredInBounds) {
  // Cut a valid file at every length: each prefix must answer without reading past its end
  // (run under the address sanitizer to see a stray read).
  const Bytes full = Jpeg({kApp0, App1Crudo(DiezEntradas())});
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes prefijo(full.begin(), full.begin() + static_cast<long>(n));
    const int32_t o = Imagen::OrientacionExif(prefijo);
    EXPECT_TRUE(o == 1 || o == 8) << "prefix of " << n << " bytes gave " << o;
  }
  EXPECT_EQ(Imagen::OrientacionExif(full), 8);

  // Random damage to the same file: any answer will do, a stray read will not.
  std::mt19937 azar(7);
  for (int k = 0; k < 5000; ++k) {
    Bytes d = full;
    for (int m = 0; m < 4; ++m) d[2 + azar() % (d.size() - 2)] = static_cast<uint8_t>(azar());
    d.resize(2 + azar() % (d.size() - 1));
    const int32_t o = Imagen::OrientacionExif(d);
    EXPECT_GE(o, 0);
    EXPECT_LE(o, 65535);
  }
}
