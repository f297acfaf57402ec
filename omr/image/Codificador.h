#pragma once
// The only door to the stb encoders: pixels to JPEG or PNG bytes in memory.
#include <cstdint>
#include <vector>

namespace omr {

// `comp` bytes a pixel (1 gray .. 4 RGBA), rows from the top with no gaps. Any failure of the
// encoder, or of the buffer it writes into, is raised after the encoder has returned.
std::vector<uint8_t> CodificarJpg(int32_t w, int32_t h, int32_t comp, const uint8_t* datos, int32_t calidad);
std::vector<uint8_t> CodificarPng(int32_t w, int32_t h, int32_t comp, const uint8_t* datos);

}  // namespace omr
