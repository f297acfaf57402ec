// Arbitrary templates read against one fixed small sheet: whatever sizes, steps, counts or
// kinds a template holds, the reading ends, quickly, with a result or a named failure.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "omr/json/Text.h"
#include "omr/json/Writer.h"
#include "omr/model/Plantilla.h"
#include "omr/model/Records.h"
#include "omr/output/LecturaJson.h"

namespace {

const std::string& Hoja() {
  static const std::string bytes = [] {
    std::ifstream f(std::string(OMR_SOURCE_DIR) + "/tests/fuzz/data/hoja.jpg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return Hoja().empty() ? 1 : 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto = omr::json::DecodeTextFile(std::string(reinterpret_cast<const char*>(data), size));
  const std::string& hoja = Hoja();
  try {
    const omr::Plantilla p = omr::Plantilla::DesdeJson(texto);
    omr::OmrReader lector;
    const omr::Resultado r = lector.Leer(std::span(reinterpret_cast<const uint8_t*>(hoja.data()), hoja.size()), p);
    std::string salida;
    omr::json::Writer w(salida);
    omr::LecturaJson::Escribir(w, r, lector.diag, 0);
  } catch (const omr::OmrException&) {
  } catch (const omr::Failure&) {
  }
  return 0;
}
