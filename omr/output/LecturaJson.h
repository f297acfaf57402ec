#pragma once
// Writes one reading as the result JSON document.
#include <cstdint>

#include "omr/json/Writer.h"
#include "omr/model/Records.h"

namespace omr {

struct LecturaJson {
  // Exactly one complete root object; the writer is not flushed.
  static void Escribir(json::Writer& w, const Resultado& r, const Diagnostico& d, int32_t ms);
  // The code object as the next value.
  static void CodigoJson(json::Writer& w, const Codigo& c);
};

}  // namespace omr
