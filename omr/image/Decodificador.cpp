#include "omr/image/Decodificador.h"

#include <stb_image.h>

#include <limits>

namespace omr {

namespace {
// The decoder takes an int length; longer data is not something it can read.
bool CabeEnInt(std::span<const uint8_t> datos) {
  return datos.size() <= static_cast<size_t>(std::numeric_limits<int>::max());
}

// stb's header probe refuses a PNG whose pixels would pass 2^30 bytes, the very headers that
// must be answered as too large; so the IHDR size is read here when the probe gives up.
std::optional<TamanoImagen> TamanoPng(std::span<const uint8_t> d) {
  static constexpr uint8_t kFirma[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  if (d.size() < 24) return std::nullopt;
  for (size_t i = 0; i < sizeof kFirma; ++i)
    if (d[i] != kFirma[i]) return std::nullopt;
  auto be32 = [&](size_t i) {
    return (int64_t{d[i]} << 24) | (int64_t{d[i + 1]} << 16) | (int64_t{d[i + 2]} << 8) | int64_t{d[i + 3]};
  };
  const int64_t w = be32(16), h = be32(20);
  if (w <= 0 || h <= 0) return std::nullopt;
  return TamanoImagen{w, h};
}
}  // namespace

std::optional<TamanoImagen> LeerTamano(std::span<const uint8_t> datos) {
  if (!CabeEnInt(datos)) return std::nullopt;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(datos.data(), static_cast<int>(datos.size()), &w, &h, &comp)) return TamanoPng(datos);
  return TamanoImagen{w, h};
}

void LiberarDecodificado::operator()(uint8_t* p) const { stbi_image_free(p); }

std::optional<RgbDecodificado> DecodificarRgb(std::span<const uint8_t> datos) {
  if (!CabeEnInt(datos)) return std::nullopt;
  int w = 0, h = 0, comp = 0;
  uint8_t* rgb = stbi_load_from_memory(datos.data(), static_cast<int>(datos.size()), &w, &h, &comp, 3);
  if (!rgb) return std::nullopt;
  RgbDecodificado r;
  r.w = w;
  r.h = h;
  r.rgb.reset(rgb);
  if (w <= 0 || h <= 0) return std::nullopt;
  return r;
}

}  // namespace omr
