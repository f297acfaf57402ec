// The EXIF orientation reader on arbitrary bytes: never fails, never reads past the data,
// and both doors agree.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "omr/image/Exif.h"
#include "omr/image/Imagen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so the sanitizer sees any read one byte past the end.
  const std::vector<uint8_t> bytes(data, data + size);
  const std::span<const uint8_t> datos(bytes);
  const int32_t o = omr::OrientacionExif(datos);
  if (o < 0 || o > 65535) std::abort();
  if (omr::Imagen::OrientacionExif(datos) != o) std::abort();
  return 0;
}
