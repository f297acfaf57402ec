#include "omr/engine/OmrReader.h"
#include "omr/image/Codificador.h"

namespace omr {

std::vector<uint8_t> OmrReader::EscaneoJpg(int32_t calidad) const {
  // An empty working image, or one that does not hold W x H pixels, cannot be encoded.
  const int64_t n = static_cast<int64_t>(W) * H;
  if (W <= 0 || H <= 0 || imagen.W() != W || imagen.H() != H)
    Fail(FailureKind::Argument, "The working image is empty or does not match its size.");

  std::vector<uint8_t> gris(static_cast<size_t>(n));
  const int32_t* px = imagen.Pixeles();
  for (int64_t i = 0; i < n; ++i) {
    const int32_t p = px[i];
    // Truncated, not rounded: the scan is a shade darker than GrayAt on some neutral levels.
    gris[static_cast<size_t>(i)] =
        static_cast<uint8_t>(Truncate(0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF)));
  }
  const int32_t q = calidad >= 95 ? 95 : calidad <= 30 ? 30 : calidad;
  return CodificarJpg(W, H, 1, gris.data(), q);
}

}  // namespace omr
