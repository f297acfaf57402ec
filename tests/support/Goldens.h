#pragma once
// The painted sheets behind the golden result documents under tests/data/golden. The generator
// (tools/make_goldens.cpp) and the test (tests/output/golden_test.cpp) paint them from this one
// list, so both see the same bytes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "omr/model/Plantilla.h"
#include "tests/support/Pintor.h"

namespace omr::pintor {

// One sheet as a file, with what the reader should make of it.
struct HojaGolden {
  std::vector<uint8_t> archivo;  // the image file's bytes
  std::string extension;         // ".png" or ".jpg"
  Hoja derecha;                  // the truth, in the upright frame the reader works in
  int32_t giro = 0;              // the turn the reader should report
};

struct Golden {
  std::string nombre;     // tests/data/golden/<nombre>.json
  std::string plantilla;  // tests/data/<plantilla>.json
  std::string que;        // one line on what the sheet shows
  std::function<HojaGolden(const Plantilla&)> pintar;

  std::string RutaPlantilla() const { return "tests/data/" + plantilla + ".json"; }
  std::string RutaGolden() const { return "tests/data/golden/" + nombre + ".json"; }
};

const std::vector<Golden>& Goldens();

// The whole result document the program at `exe` writes for the sheet, run from `raiz` (the
// repository root, where the template paths start) with the sheet in a temporary file.
// Throws std::runtime_error when the program cannot be run.
std::string Documento(const std::string& exe, const std::string& raiz, const Golden& g, const HojaGolden& h);

// The document with the value of its root "ms" member replaced by 0; unchanged without one.
std::string SinMs(std::string_view doc);

// Where the document disagrees with the painted truth: answers, fields, code, review items,
// turn, corner marks, bubble centres and boxes. Empty when it agrees.
std::vector<std::string> Discrepancias(const Plantilla& p, const HojaGolden& h, std::string_view doc);

}  // namespace omr::pintor
