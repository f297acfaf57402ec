/*
 * Exercises the JPEG a reader produces from its working image, either by decoding it again and
 * looking at pixels and size, or by comparing encoded bytes between qualities. Lector hands a
 * synthetic picture straight to a reader, so no sheet or template is involved. The last test
 * covers a working image with no pixels, which must end in a Failure.
 */
#include <gtest/gtest.h>

#include "omr/engine/OmrReader.h"
#include "omr/image/Decodificador.h"
#include "omr/json/Failure.h"
#include "tests/image/Muestras.h"

using namespace omr;
using namespace omr::muestras;

namespace {

OmrReader Lector(Imagen img) {
  OmrReader r;
  r.FijarImagen(std::move(img));
  return r;
}

}  // namespace

TEST(EscaneoJpg, GrayLevelsAreTruncated) {
  // Uniform blocks survive the JPEG exactly at the top quality.
  struct Caso {
    int32_t rgb;
    int32_t gris;
  };
  // Rounding to nearest would be expected to keep 0x80 at 128 and 0x40 at 64; the table wants 127
  // and 63.
  const Caso casos[] = {{0x808080, 127}, {0xFFFFFF, 255}, {0x000000, 0}, {0x010101, 0}, {0x404040, 63}};
  for (const auto& c : casos) {
    const OmrReader r = Lector(Uniforme(8, 8, c.rgb));
    const auto d = DecodificarRgb(r.EscaneoJpg(95));
    ASSERT_TRUE(d) << "the scan must decode";
    EXPECT_EQ(d->rgb.get()[0], c.gris) << std::hex << "pixel 0x" << c.rgb;
  }
}

TEST(EscaneoJpg, QualityIsClampedTo30Through95) {
  const OmrReader r = Lector(Pintada(32, 32, [](int32_t x, int32_t y) { return ((x * 37 + y * 11) & 0xFF) * 0x010101; }));
  EXPECT_EQ(r.EscaneoJpg(10), r.EscaneoJpg(30));
  EXPECT_EQ(r.EscaneoJpg(-5), r.EscaneoJpg(30));
  EXPECT_EQ(r.EscaneoJpg(100), r.EscaneoJpg(95));
  // Without these two, an encoder that ignored its quality argument would pass the equalities
  // above.
  EXPECT_NE(r.EscaneoJpg(65), r.EscaneoJpg(30));
  EXPECT_NE(r.EscaneoJpg(65), r.EscaneoJpg(95));
}

TEST(EscaneoJpg, DecodesBackToTheWorkingSize) {
  const OmrReader r = Lector(Uniforme(1200, 1600, 0xC0C0C0));
  const auto d = DecodificarRgb(r.EscaneoJpg(65));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->w, 1200);
  EXPECT_EQ(d->h, 1600);
}

TEST(EscaneoJpg, EmptyImageIsAnArgumentFailure) {
  const OmrReader nuevo;  // the 1 x 1 placeholder with W = H = 0
  const OmrReader vacio = Lector(Imagen(0, 0));
  for (const OmrReader* r : {&nuevo, &vacio}) {
    try {
      r->EscaneoJpg(65);
      // Does not stop the test, so the second reader is still tried.
      ADD_FAILURE() << "an empty working image must not encode";
    } catch (const Failure& e) {
      EXPECT_EQ(e.kind(), FailureKind::Argument);
    }
  }
}
