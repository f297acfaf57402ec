#pragma once
// The orientation tag (0x0112) of the first image directory of a JPEG's Exif block.
#include <cstdint>
#include <span>

namespace omr {

// The stored value, unvalidated (0..65535), or 1 when the bytes carry none that can be read.
// Forgiving: any short, broken or hostile structure gives 1, and no byte past the data is read.
int32_t OrientacionExif(std::span<const uint8_t> datos);

}  // namespace omr
