#pragma once
// The kind of the checked failure a call raises, for tables of "this input fails so".
#include <gtest/gtest.h>

#include "omr/json/Failure.h"

namespace omr::pintor {

// A call that raises nothing is a test failure of its own; IO then stands in for the kind.
template <typename F>
FailureKind KindOf(F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no failure raised";
  return FailureKind::IO;
}

}  // namespace omr::pintor
