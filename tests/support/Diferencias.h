#pragma once
// A reading set against the sheet that was painted: what tests assert on painted sheets.
#include <string>
#include <vector>

#include "omr/model/Plantilla.h"
#include "omr/model/Records.h"
#include "tests/support/Pintor.h"

namespace omr::pintor {

// What the reading got wrong against what was painted, one line per difference: fields, answers
// and the blank and double items of the questions. Empty when the reading is right.
std::string Diferencias(const Plantilla& p, const Hoja& h, const Resultado& r);

// The issues of the sheet's own review items ("orientacion", "deformada"), in order.
std::vector<std::string> ItemsDeHoja(const Resultado& r);

}  // namespace omr::pintor
