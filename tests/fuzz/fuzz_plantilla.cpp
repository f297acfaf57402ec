// The template reader on arbitrary text, as the command line hands it over (the file's bytes
// decoded first) and as raw bytes. The only way out besides a template is a named failure.
#include <cstdint>
#include <string>
#include <string_view>

#include "omr/json/Failure.h"
#include "omr/json/Text.h"
#include "omr/model/Plantilla.h"

namespace {

void Leer(std::string_view texto) {
  try {
    const omr::Plantilla p = omr::Plantilla::DesdeJson(texto);
    (void)p;
  } catch (const omr::Failure&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string texto = omr::json::DecodeTextFile(bytes);
  Leer(texto);
  if (texto != bytes) Leer(bytes);
  return 0;
}
