#pragma once

namespace omr {

// A point in pixels (or template units), double precision.
struct Point {
  double x = 0;
  double y = 0;
};

}  // namespace omr
