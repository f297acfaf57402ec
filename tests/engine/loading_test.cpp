/*
 * Feeds image bytes built in memory to OmrReader::Cargar and checks what the reader holds
 * afterwards. The tests cover a new reader's starting values, the message for each kind of bad
 * input, the reduction of large images and the turns asked for by EXIF. Cargado loads into a fresh
 * reader and returns the resulting size, while MensajeCargar works on a reader the caller has
 * prepared, so that its earlier image can be inspected after a failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "omr/engine/OmrReader.h"
#include "tests/image/Muestras.h"

using namespace omr;
using namespace omr::muestras;

namespace {

constexpr const char* kNoEsImagen = "El archivo no es una imagen válida.";
constexpr const char* kNoSoportado = "Formato no soportado (usa JPG o PNG).";

// Success returns a marker text, so a load that should have failed shows up as a plain mismatch.
// Exceptions other than OmrException pass through and fail the test.
std::string MensajeCargar(OmrReader& r, const Bytes& datos) {
  try {
    r.Cargar(datos);
  } catch (const OmrException& e) {
    return e.what();
  }
  return "(loaded)";
}

struct Tamano {
  int32_t w, h;
  bool operator==(const Tamano&) const = default;
};
// Declared beside Tamano so that argument-dependent lookup finds it and GoogleTest prints sizes as
// 1600x1200 instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Tamano& t) { return o << t.w << "x" << t.h; }

Tamano Cargado(const Bytes& datos) {
  OmrReader r;
  r.Cargar(datos);
  EXPECT_EQ(r.W, r.imagen.W());
  EXPECT_EQ(r.H, r.imagen.H());
  return {r.W, r.H};
}

// A 4000 x 3000 gray JPEG, built once: the EXIF cases splice their block into it.
const Bytes& Jpg4000x3000() {
  static const Bytes b = JpgGris(4000, 3000, 200);
  return b;
}

}  // namespace

TEST(OmrReaderNuevo, PlaceholderAndTables) {
  const OmrReader r;
  EXPECT_EQ(r.imagen.W(), 1);
  EXPECT_EQ(r.imagen.H(), 1);
  EXPECT_EQ(r.imagen.At(0, 0), 0);
  EXPECT_EQ(r.W, 0) << "the placeholder's size is not the reader's";
  EXPECT_EQ(r.H, 0);
  EXPECT_EQ(r.canalDropout, "red");
  EXPECT_EQ(r.papel, 255);
  EXPECT_FALSE(r.imagenBase);
  EXPECT_TRUE(r.corners.empty());
  EXPECT_TRUE(r.cajas.empty());
  EXPECT_EQ(r.regX0, 20);
  EXPECT_EQ(r.regY0, 20);
  EXPECT_EQ(r.regDX, 1);
  EXPECT_EQ(r.regDY, 1);
  EXPECT_EQ(r.escalaX, 1);
  EXPECT_EQ(r.escalaY, 1);
  EXPECT_EQ(r.yEncabezado, 0);
  EXPECT_EQ(r.radioBurbuja, 10);

  const std::array<std::array<int32_t, 2>, 8> vecinos = {
      {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
  EXPECT_EQ(OmrReader::vecinos, vecinos);

  // Entries are a sixteenth of a turn apart, so 4, 8 and 12 are quarter turns. The tiny x of entry
  // 4 is what cos(pi/2) gives in doubles; a literal 0 would fail here.
  const auto& d = OmrReader::direcciones;
  EXPECT_EQ(d[0].x, 1.0);
  EXPECT_EQ(d[0].y, 0.0);
  EXPECT_EQ(d[4].x, 6.123233995736766e-17) << "direction 4 must be computed, not typed in";
  EXPECT_EQ(d[4].y, 1.0);
  EXPECT_EQ(d[8].x, -1.0);
  EXPECT_EQ(d[12].y, -1.0);
}

TEST(Cargar, FailuresInOrder) {
  struct Caso {
    const char* nombre;
    Bytes datos;
    const char* mensaje;
  };
  // Recognition needs more than a signature: three JPEG bytes or the eight PNG ones count as
  // unsupported, while one byte more reaches the decoder and fails as not an image. The PNG junk
  // row shares just the first four signature bytes.
  const Caso casos[] = {
      {"empty", {}, kNoEsImagen},
      {"FF D8 FF", {0xFF, 0xD8, 0xFF}, kNoSoportado},
      {"PNG signature alone", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, kNoSoportado},
      {"FF D8 FF D9", {0xFF, 0xD8, 0xFF, 0xD9}, kNoEsImagen},
      {"PNG start, then junk", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5}, kNoEsImagen},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, kNoSoportado},
      {"BMP", {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, kNoSoportado},
      {"one zero byte", {0}, kNoSoportado},
      {"too large", CabeceraPng(10000, 5001), "La imagen es demasiado grande. Escanéala a 300 DPI."},
  };
  for (const auto& c : casos) {
    OmrReader r;
    // Cargar must replace the image after everything has succeeded. This 2 x 3 picture is the
    // witness, checked below at its last pixel, (1, 2).
    r.FijarImagen(Uniforme(2, 3, 0x010203));
    EXPECT_EQ(MensajeCargar(r, c.datos), c.mensaje) << c.nombre;
    EXPECT_EQ(r.W, 2) << c.nombre << ": a failed load keeps the previous image";
    EXPECT_EQ(r.imagen.At(1, 2), 0x010203) << c.nombre;
  }
}

TEST(Cargar, ScaleDownToLongerSide1600) {
  struct Caso {
    Tamano fuente, esperado;
  };
  // The shorter side is cut, not rounded: 100 * 1600 / 1601 = 99.9 gives 99. For 97 x 10000 the
  // width would fall to 15; it is held at 16 and the height follows, 10000 * 16 / 97 = 1649,
  // beyond 1600. Small images are not enlarged.
  const Caso casos[] = {
      {{4000, 3000}, {1600, 1200}}, {{3000, 4000}, {1200, 1600}}, {{1601, 100}, {1600, 99}},
      {{1600, 1600}, {1600, 1600}}, {{97, 10000}, {16, 1649}},    {{5, 7}, {5, 7}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(Cargado(PngNegro1Bit(c.fuente.w, c.fuente.h)), c.esperado) << "from " << c.fuente;
  EXPECT_EQ(Cargado(Jpg4000x3000()), (Tamano{1600, 1200})) << "JPEG";
}

TEST(Cargar, ExifTurnsOnlyThreeSixAndEight) {
  struct Caso {
    int32_t orientacion;
    Tamano esperado;
  };
  // The mirrored orientations 2 and 5 leave the stored size alone. Size cannot tell 3 from no
  // turn, which is why the next test looks at pixels.
  const Caso casos[] = {{6, {1200, 1600}}, {8, {1200, 1600}}, {3, {1600, 1200}}, {2, {1600, 1200}}, {5, {1600, 1200}}};
  for (const auto& c : casos)
    EXPECT_EQ(Cargado(ConExif(Jpg4000x3000(), c.orientacion)), c.esperado) << "orientation " << c.orientacion;
}

TEST(Cargar, ExifTurnDirections) {
  // Left half black, right half white; where the black half ends up tells the turn.
  const Bytes jpg = Jpg(Pintada(40, 20, [](int32_t x, int32_t) { return x < 20 ? 0 : 0xFFFFFF; }));
  struct Caso {
    int32_t orientacion;
    int32_t w, h;
    int32_t negroX, negroY, blancoX, blancoY;
  };
  const Caso casos[] = {
      {1, 40, 20, 5, 10, 35, 10},  // as stored
      {6, 20, 40, 10, 5, 10, 35},  // clockwise: the left edge goes to the top
      {8, 20, 40, 10, 35, 10, 5},  // counter-clockwise: the left edge goes to the bottom
      {3, 40, 20, 35, 10, 5, 10},  // half turn
  };
  for (const auto& c : casos) {
    OmrReader r;
    r.Cargar(ConExif(jpg, c.orientacion));
    ASSERT_EQ(r.W, c.w) << "orientation " << c.orientacion;
    ASSERT_EQ(r.H, c.h) << "orientation " << c.orientacion;
    // The limits 30 and 225 leave room for JPEG loss, and the sampled points lie well away from
    // the black and white border.
    EXPECT_LT(r.GrayAt(c.negroX, c.negroY), 30) << "orientation " << c.orientacion;
    EXPECT_GT(r.GrayAt(c.blancoX, c.blancoY), 225) << "orientation " << c.orientacion;
  }
}

TEST(Cargar, PngIsNeverTurned) {
  // An eXIf chunk saying "6" right after the header: a PNG is not examined for it.
  Bytes png = Png(Uniforme(40, 20, 0xFFFFFF));
  Bytes exif;
  // 0x0112 is the TIFF tag for orientation, the same one a JPEG's EXIF block carries.
  Put(exif, Tiff(false, {{0x0112, 6}}));
  // 33 bytes are the 8 of the signature plus 25 for IHDR: length 4, type 4, data 13, CRC 4.
  Bytes conExif(png.begin(), png.begin() + 33);  // signature and IHDR
  Chunk(conExif, "eXIf", exif);
  conExif.insert(conExif.end(), png.begin() + 33, png.end());
  EXPECT_EQ(Cargado(conExif), (Tamano{40, 20}));
}
