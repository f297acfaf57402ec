#pragma once
// The only door to the stb decoder: JPEG or PNG bytes in memory to 8-bit RGB.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace omr {

struct TamanoImagen {
  int64_t w = 0;
  int64_t h = 0;
};

// The size the file's header declares, read without decoding a pixel; none when the
// header cannot be read.
std::optional<TamanoImagen> LeerTamano(std::span<const uint8_t> datos);

struct LiberarDecodificado {
  void operator()(uint8_t* p) const;
};

struct RgbDecodificado {
  int32_t w = 0;
  int32_t h = 0;
  std::unique_ptr<uint8_t, LiberarDecodificado> rgb;  // 3 bytes a pixel, rows from the top
};

// Decodes to three channels (gray fills all three, alpha is dropped); none on any failure.
std::optional<RgbDecodificado> DecodificarRgb(std::span<const uint8_t> datos);

}  // namespace omr
