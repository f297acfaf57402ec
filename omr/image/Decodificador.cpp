#include "omr/image/Decodificador.h"

#include <stb_image.h>

#include <limits>

namespace omr {

namespace {
// The decoder takes an int length; longer data is not something it can read.
bool CabeEnInt(std::span<const uint8_t> datos) {
  return datos.size() <= static_cast<size_t>(std::numeric_limits<int>::max());
}
}  // namespace

std::optional<TamanoImagen> LeerTamano(std::span<const uint8_t> datos) {
  if (!CabeEnInt(datos)) return std::nullopt;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(datos.data(), static_cast<int>(datos.size()), &w, &h, &comp)) return std::nullopt;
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
