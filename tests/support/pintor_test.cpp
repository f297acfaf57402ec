/*
 * Paints answer sheets from the JSON templates and checks that the ground truth carried by each
 * Hoja matches its pixels. Options go through PintarHoja, the resulting sheet may pass through
 * Rotar, Girar, Fotografiar and the like, and the tests then compare registro, preguntas and giro
 * with what the image shows. Some tests measure pixels directly, while others hand the image to
 * OmrReader, so painter and reader must agree on geometry and thresholds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "omr/engine/OmrReader.h"
#include "tests/support/Archivo.h"
#include "tests/support/Foto.h"
#include "tests/support/Pintor.h"

namespace omr::pintor {
namespace {

// A file that cannot be opened is not reported here; DesdeJson then receives empty text.
Plantilla Cargar(const std::string& nombre) {
  std::ifstream f(std::string(OMR_SOURCE_DIR) + "/tests/data/" + nombre, std::ios::binary);
  return Plantilla::DesdeJson(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
}

// Red sits in bits 16 to 23 and blue in bits 0 to 7. The mask also drops the sign bits that
// shifting a negative pixel brings down. For 0xFFE63C32, Rojo gives 230 and Azul gives 50.
int32_t Rojo(int32_t p) { return (p >> 16) & 0xFF; }
int32_t Azul(int32_t p) { return p & 0xFF; }

// Centroid of the dark pixels (gray below 110) within r pixels of p.
Point CentroOscuro(const Imagen& img, Point p, int32_t r) {
  double sx = 0, sy = 0, n = 0;
  for (int32_t y = static_cast<int32_t>(p.y) - r; y <= static_cast<int32_t>(p.y) + r; ++y)
    for (int32_t x = static_cast<int32_t>(p.x) - r; x <= static_cast<int32_t>(p.x) + r; ++x) {
      // The bounds tests come first so that At is never called outside the image when the window
      // crosses an edge.
      if (x < 0 || y < 0 || x >= img.W() || y >= img.H() || OmrReader::Gris(img.At(x, y)) >= 110) continue;
      sx += x, sy += y, n += 1;
    }
  // With no dark pixel the result is (-1, -1), which avoids dividing by zero and lies far from a
  // mark inside the sheet, so the caller's comparison fails.
  return n ? Point{sx / n, sy / n} : Point{-1, -1};
}

TEST(Pintor, CheckBitsFollowTheWorkedValues) {
  const struct { int32_t id; const char* crc; } casos[] = {
      {0, "000000"}, {1, "000011"}, {2, "000110"}, {1234, "101010"}, {32768, "111011"}, {65535, "010010"}};
  for (const auto& c : casos) {
    const auto bits = BitsCodigo(c.id);
    // The size must hold before the loop below reads indices 16 to 21, the six check bits that
    // follow the 16 id bits.
    ASSERT_EQ(bits.size(), 22u);
    std::string crc;
    for (size_t i = 16; i < 22; ++i) crc += static_cast<char>('0' + bits[i]);
    EXPECT_EQ(crc, c.crc) << "check bits of " << c.id;
    auto malos = BitsCodigo(c.id, true);
    // Flipping the last bit back must restore the whole valid vector, which proves that the other
    // 21 bits were untouched.
    malos.back() ^= 1;
    EXPECT_EQ(malos, bits) << "a wrong check must differ in its last bit only, id " << c.id;
  }
}

TEST(Pintor, PaintedCodeCarriesItsBitsAndReadsBack) {
  const Plantilla p = Cargar("hoja60.json");
  for (const bool malo : {false, true}) {
    OpcionesHoja o;
    o.ancho = 900;
    o.codigo = 1234;
    o.crcErroneo = malo;
    const Hoja h = PintarHoja(p, o);

    // Each cell is dark exactly when its bit is 1, read at its centre on the tl-tr line.
    const Point tl = h.registro[0], tr = h.registro[1];
    // Pixels per template unit, scaled by the mark size relative to 20. Without reg_size the
    // second factor is 1; a reg_size of 30 makes the code 1.5 times larger.
    const double e = (tr.x - tl.x) / (p.registration[1][0] - p.registration[0][0]) * p.reg_size.value_or(20) / 20;
    const auto bits = BitsCodigo(1234, malo);
    for (size_t k = 0; k < bits.size(); ++k) {
      // Cells are located backwards from tr: k = 0 is the farthest left, and each step moves
      // kCodigoPaso * e pixels towards tr.
      const double x = tr.x - (kCodigoCentroTr - kCodigoPrimeraCelda - kCodigoPaso * k) * e;
      const int32_t g = OmrReader::Gris(h.imagen.At(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(tl.y))));
      EXPECT_EQ(g < 110, bits[k] == 1) << "cell " << k << (malo ? " (wrong check)" : "");
    }

    // And the engine's own decoder, on the true corner centres, agrees.
    OmrReader r;
    r.FijarImagen(h.imagen);
    // Setting the corners by hand leaves corner detection out, so a failure here points at the
    // code itself or its decoding.
    r.corners.Set("tl", tl);
    r.corners.Set("tr", tr);
    const Codigo c = r.LeerCodigo();
    EXPECT_EQ(c.Estado, malo ? "ilegible" : "ok");
    if (!malo) {
      EXPECT_EQ(c.Id, 1234);
    }
  }
}

TEST(Pintor, CornerTruthFollowsEveryTransform) {
  OpcionesHoja o;
  o.ancho = 700;
  const Hoja limpia = PintarHoja(Cargar("hoja20.json"), o);
  const struct { const char* nombre; Hoja hoja; } casos[] = {
      {"rotation 2", Rotar(limpia, 2)},
      {"keystone 0.03", Trapecio(limpia, 0.03)},
      {"scale 0.7", Escalar(limpia, 0.7)},
      {"quarter turn", Girar(limpia, 90)},
      {"three quarters and -2", Rotar(Girar(limpia, 270), -2)},
      {"photo", Fotografiar(limpia, FotoAlAzar(3))},
  };
  for (const auto& c : casos) {
    ASSERT_EQ(c.hoja.registro.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const Point t = c.hoja.registro[i];
      // The 12 pixel window must contain the entire mark and no other dark ink, or the centroid
      // drifts beyond the 0.35 pixel tolerance.
      const Point m = CentroOscuro(c.hoja.imagen, t, 12);
      EXPECT_NEAR(m.x, t.x, 0.35) << c.nombre << ", mark " << i;
      EXPECT_NEAR(m.y, t.y, 0.35) << c.nombre << ", mark " << i;
    }
  }
  // Turns add up modulo 360: 90 + 270 comes back to 0, and a sheet turned by 90 needs 270 more to
  // stand upright.
  EXPECT_EQ(Girar(Girar(limpia, 90), 270).giro, 0);
  EXPECT_EQ(Girar(limpia, 90).GiroQueEndereza(), 270);
}

TEST(Pintor, RedRingsVanishInTheRedChannel) {
  Plantilla p = Cargar("hoja20.json");
  OpcionesHoja o;
  o.ancho = 1000;  // one pixel per template unit
  for (const std::string canal : {"red", "green"}) {
    p.dropout_channel = canal;
    const Hoja h = PintarHoja(p, o);
    const Point c = h.preguntas[0].centros[0];
    // One pixel beyond the bubble radius, so a radius of 10 samples 11 pixels from the centre, in
    // four directions. This relies on the 1000 pixel width set above.
    const int32_t aro = static_cast<int32_t>(p.bubble_radius.value_or(10) + 1);
    for (const auto& [dx, dy] : {std::pair{aro, 0}, {-aro, 0}, {0, aro}, {0, -aro}}) {
      const int32_t px = h.imagen.At(static_cast<int32_t>(std::lround(c.x)) + dx, static_cast<int32_t>(std::lround(c.y)) + dy);
      if (canal == "red") {
        EXPECT_GE(Rojo(px), 230) << "a red ring must drop out in red";
        EXPECT_LE(Azul(px), 80) << "a red ring must be dark in blue, where its rings are searched";
      } else {
        EXPECT_LE(Rojo(px), 120) << "rings of a " << canal << " sheet are printed dark";
      }
    }
  }
}

TEST(Pintor, MarksMeasureAsPaintedAndTheirTruthSaysSo) {
  const Plantilla p = Cargar("hoja20.json");
  using E = VerdadPregunta::Estado;
  const struct { Marca marca; E estado; const char* marcadas; } casos[] = {
      {Marca{}, E::Blanco, ""},
      {Marca::Llena(2), E::Una, "C"},
      {Marca::Llena(2, 120), E::Una, "C"},
      {Marca::Parcial(2, 0.3), E::Una, "C"},
      {Marca::Palomita(2), E::Una, "C"},
      {Marca::Borron(2, 0), E::BorronMasUna, "C"},
      {Marca::Dos(0, 2), E::Dos, "AC"},
  };
  OpcionesHoja o;
  for (int32_t q = 0; q < 7; ++q) o.Marcar(0, q, casos[q].marca);
  const Hoja h = PintarHoja(p, o);

  OmrReader r;
  r.FijarImagen(h.imagen);
  // This is 10 * 1.24 * 0.72 = 8.928 before rounding. The 1240 has to equal the default width in
  // OpcionesHoja, since o.ancho is not set here.
  const int32_t sampleR = Round(10 * (1240 / 1000.0) * 0.72);  // the reader's sampling radius
  auto medir = [&](Point c, double& ratio, double& media) {
    ratio = r.FillRatio(Round(c.x), Round(c.y), sampleR, 175);
    media = r.MediaCanal(Round(c.x), Round(c.y), sampleR);
  };
  for (int32_t q = 0; q < 7; ++q) {
    const VerdadPregunta* v = h.Pregunta(0, q);
    ASSERT_NE(v, nullptr);
    std::string marcadas;
    for (const auto& m : v->marcadas) marcadas += m;
    EXPECT_EQ(v->estado, casos[q].estado) << "question " << q;
    EXPECT_EQ(marcadas, casos[q].marcadas) << "question " << q;
    double ratio, media;
    medir(v->centros[2], ratio, media);
    // Expected fill of option C in the order of casos. Partial and tick marks get the wider 0.15
    // tolerance; the erasure row reads 1 because C is its real answer and A the erased one.
    const double esperado[] = {0, 1, 1, 0.3, 0.3, 1, 1};
    EXPECT_NEAR(ratio, esperado[q], q == 3 || q == 4 ? 0.15 : 0.02) << "fill of option C, question " << q;
  }
  // The erased option passes the fill test but stays light for the erasure rule.
  const VerdadPregunta* b = h.Pregunta(0, 5);
  EXPECT_EQ(b->borrada, "A");
  double ratio, media;
  medir(b->centros[0], ratio, media);
  EXPECT_GT(ratio, 0.4);
  EXPECT_GT(media, 165);
}

TEST(Pintor, PhotosAreDeterministicForASeed) {
  OpcionesHoja o;
  o.ancho = 400;
  const Plantilla p = Cargar("hoja20.json");
  MarcarAlAzar(p, 11, o);
  const Hoja h = PintarHoja(p, o);
  auto pixeles = [](const Hoja& x) {
    // Copies the pixels out, so the vectors can be compared after the temporary sheets are gone.
    // Widening to size_t precedes the multiplication.
    return std::vector<int32_t>(x.imagen.Pixeles(), x.imagen.Pixeles() + static_cast<size_t>(x.imagen.W()) * x.imagen.H());
  };
  EXPECT_EQ(pixeles(Fotografiar(h, FotoAlAzar(5))), pixeles(Fotografiar(h, FotoAlAzar(5))));
  EXPECT_NE(pixeles(Fotografiar(h, FotoAlAzar(5))), pixeles(Fotografiar(h, FotoAlAzar(6))));
  // Fresh options make the marking run again from seed 11, so this covers MarcarAlAzar as well as
  // the painting.
  OpcionesHoja o2;
  o2.ancho = 400;
  MarcarAlAzar(p, 11, o2);
  EXPECT_EQ(pixeles(PintarHoja(p, o2)), pixeles(h));
}

TEST(Pintor, ExifTurnIsUndoneByTheLoader) {
  OpcionesHoja o;
  o.ancho = 500;
  const Hoja recta = PintarHoja(Cargar("hoja20.json"), o);
  const Hoja girada = Girar(recta, 90);
  // The pixels stay turned in the JPEG and only the tag describes the correction; orientation 6
  // asks for a clockwise quarter turn on display.
  const auto jpg = ConOrientacionExif(Jpg(girada.imagen), ExifQueDeshace(girada.giro));
  ASSERT_EQ(Imagen::OrientacionExif(jpg), 6);

  OmrReader r;
  r.Cargar(jpg);
  // A quarter turn swaps width and height, so a loader that ignored the tag would stop here.
  ASSERT_EQ(r.W, recta.imagen.W());
  ASSERT_EQ(r.H, recta.imagen.H());
  const Point tl = recta.registro[0];
  EXPECT_LT(r.GrayAt(Round(tl.x), Round(tl.y)), 110) << "the tl mark is back at the top left";
}

}  // namespace
}  // namespace omr::pintor
