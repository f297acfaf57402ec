/*
 * Turns raw pixels into JPEG or PNG bytes in memory. Each encoder checks its input with Validar,
 * lets stb push its output in chunks through Anotar into a Sumidero on the stack, and has Terminar
 * raise the failure or hand over the bytes.
 */
#include "omr/image/Codificador.h"

#include <stb_image_write.h>

#include <exception>
#include <limits>
#include <string>

#include "omr/json/Failure.h"

namespace omr {

namespace {

// The encoder is C: nothing may be thrown through it, so the sink keeps the first failure
// and stops taking chunks.
struct Sumidero {
  std::vector<uint8_t> bytes;
  std::exception_ptr fallo;
};

void Anotar(void* ctx, void* datos, int n) noexcept {
  auto* s = static_cast<Sumidero*>(ctx);
  if (s->fallo || n <= 0) return;
  try {
    const auto* p = static_cast<const uint8_t*>(datos);
    s->bytes.insert(s->bytes.end(), p, p + n);
  } catch (...) {
    s->fallo = std::current_exception();
  }
}

std::vector<uint8_t> Terminar(int ok, Sumidero& s, const char* formato) {
  // The kept exception is looked at before ok, because the encoder knows nothing of a failed
  // append and may report success with chunks missing.
  if (s.fallo) std::rethrow_exception(s.fallo);
  if (!ok) Fail(FailureKind::InvalidOperation, std::string("The ") + formato + " encoder failed.");
  return std::move(s.bytes);
}

// Each size may fit and the product still not: 30000 x 30000 x 3 is 2,700,000,000, above the int
// limit of 2,147,483,647.
void Validar(int32_t w, int32_t h, int32_t comp, const uint8_t* datos) {
  if (!datos || w <= 0 || h <= 0 || comp < 1 || comp > 4)
    Fail(FailureKind::Argument, "Image to encode must be non-empty with 1 to 4 channels.");
  // The encoders index with int.
  if (static_cast<int64_t>(w) * h * comp > std::numeric_limits<int>::max())
    Fail(FailureKind::Argument, "Image to encode is too large.");
}

}  // namespace

std::vector<uint8_t> CodificarJpg(int32_t w, int32_t h, int32_t comp, const uint8_t* datos, int32_t calidad) {
  Validar(w, h, comp, datos);
  Sumidero s;
  int ok = stbi_write_jpg_to_func(Anotar, &s, w, h, comp, datos, calidad);
  return Terminar(ok, s, "JPEG");
}

std::vector<uint8_t> CodificarPng(int32_t w, int32_t h, int32_t comp, const uint8_t* datos) {
  Validar(w, h, comp, datos);
  Sumidero s;
  // A stride of 0 makes stb use w * comp, which is right for rows with no gaps.
  int ok = stbi_write_png_to_func(Anotar, &s, w, h, comp, datos, 0);
  return Terminar(ok, s, "PNG");
}

}  // namespace omr
