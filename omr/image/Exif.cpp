#include "omr/image/Exif.h"

#include "omr/image/Imagen.h"

namespace omr {

namespace {

// Bounds are checked by the caller before each read; positions are 64-bit and never negative here.
struct Bytes {
  std::span<const uint8_t> d;
  bool le = false;
  int64_t n() const { return static_cast<int64_t>(d.size()); }
  uint32_t b(int64_t i) const { return d[static_cast<size_t>(i)]; }
  uint32_t U16(int64_t i) const { return le ? b(i) | b(i + 1) << 8 : b(i) << 8 | b(i + 1); }
  int32_t I32(int64_t i) const {
    const uint32_t v = le ? b(i) | b(i + 1) << 8 | b(i + 2) << 16 | b(i + 3) << 24
                          : b(i) << 24 | b(i + 1) << 16 | b(i + 2) << 8 | b(i + 3);
    return static_cast<int32_t>(v);
  }
};

}  // namespace

int32_t OrientacionExif(std::span<const uint8_t> datos) {
  Bytes s{datos};
  const int64_t n = s.n();
  if (n < 4 || s.b(0) != 0xFF || s.b(1) != 0xD8) return 1;

  // Walk the segments up to the first APP1 that carries "Exif"; it alone decides.
  int64_t T = -1;
  for (int64_t pos = 2; T < 0;) {
    if (n <= pos + 4) return 1;
    if (s.b(pos) != 0xFF) return 1;
    const uint32_t m = s.b(pos + 1);
    const int64_t L = s.b(pos + 2) * 256 + s.b(pos + 3);
    if (m == 0xE1 && n > pos + 10 && s.b(pos + 4) == 0x45 && s.b(pos + 5) == 0x78 && s.b(pos + 6) == 0x69 &&
        s.b(pos + 7) == 0x66) {
      T = pos + 10;
      break;
    }
    if (m == 0xDA) return 1;
    pos += L + 2;  // a length of 0 or 1 still moves on
  }

  if (n < T + 8) return 1;
  s.le = s.b(T) == 0x49;
  const int64_t D = T + s.I32(T + 4);
  if (D < 0 || D + 2 > n) return 1;
  const int64_t N = s.U16(D);
  for (int64_t i = 0; i < N; ++i) {
    const int64_t E = D + 2 + 12 * i;
    if (E + 12 > n) return 1;
    if (s.U16(E) == 0x0112) return static_cast<int32_t>(s.U16(E + 8));
  }
  return 1;
}

int32_t Imagen::OrientacionExif(std::span<const uint8_t> datos) { return omr::OrientacionExif(datos); }

}  // namespace omr
