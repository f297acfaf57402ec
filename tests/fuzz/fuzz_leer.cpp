// The whole reading on arbitrary image bytes with the example template: loading, every engine
// step, the result document and the scan JPEG. The only failure a sheet may cause is a reading
// failure; anything else escapes and is reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/image/Decodificador.h"
#include "omr/json/Writer.h"
#include "omr/model/Plantilla.h"
#include "omr/model/Records.h"
#include "omr/output/LecturaJson.h"

namespace {

// Larger pictures only make runs slow; the pixel ceiling itself is tested elsewhere.
constexpr int64_t kPixelesMax = 1 << 20;

const omr::Plantilla& Muestra() {
  static const omr::Plantilla p = [] {
    const std::string ruta = std::string(OMR_SOURCE_DIR) + "/examples/plantilla.json";
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", ruta.c_str());
      std::abort();
    }
    return omr::Plantilla::DesdeJson(std::string(std::istreambuf_iterator<char>(f), {}));
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Muestra();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datos(data, size);
  if (const auto t = omr::LeerTamano(datos); t && t->w * t->h > kPixelesMax) return -1;
  try {
    omr::OmrReader lector;
    const omr::Resultado r = lector.Leer(datos, Muestra());
    std::string salida;
    omr::json::Writer w(salida);
    omr::LecturaJson::Escribir(w, r, lector.diag, 0);
    if (!w.Complete()) std::abort();
    (void)lector.EscaneoJpg(65);
  } catch (const omr::OmrException&) {
  }
  return 0;
}
