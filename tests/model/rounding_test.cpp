#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "omr/model/Rounding.h"

using namespace omr;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<int32_t>::max();
constexpr double kMin = std::numeric_limits<int32_t>::min();
const double kNaN = std::nan("");

struct Case {
  const char* expr;
  double got;
  double want;
};
#define C(expr, want) Case{#expr, static_cast<double>(expr), want}

// Same double, sign of zero included, or both NaN.
bool Identical(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

TEST(Rounding, Table) {
  const Case cases[] = {
      // halves away from zero, and the largest double below a half stays below
      C(Round(0.5), 1), C(Round(-0.5), -1), C(Round(1.5), 2), C(Round(2.5), 3), C(Round(-2.5), -3),
      C(Round(0.49999999999999994), 0), C(Round(-0.49999999999999994), 0), C(Round(2.4999999999999996), 2),
      C(RoundAway(4503599627370495.5), 4503599627370496.0), C(RoundAway(-0.4), -0.0), C(RoundAway(-0.0), -0.0),
      // saturation at the 32-bit limits, NaN to 0
      C(Round(3e9), kMax), C(Round(-3e9), kMin), C(Round(kInf), kMax), C(Round(-kInf), kMin), C(Round(kNaN), 0),
      C(Round(2147483646.5), kMax), C(Round(-2147483647.5), kMin),
      C(Truncate(2.9), 2), C(Truncate(-2.9), -2), C(Truncate(1e12), kMax), C(Truncate(-1e12), kMin),
      C(Truncate(kNaN), 0), C(Truncate(2147483647.9), kMax),
      C(Floor(2.9), 2), C(Floor(-0.5), -1), C(Floor(-2147483648.5), kMin), C(Floor(kNaN), 0),
      // decimals: the worked examples, no decimal "correction" beyond the rule
      C(R2(2.675), 2.68), C(R3(0.1225), 0.123), C(R1(0.05), 0.1), C(R2(1.005), 1.0), C(R1(-2.25), -2.3),
      C(R3(0.0004), 0.0), C(R3(0.0005), 0.001),
      // small negatives round to negative zero, and -0 stays -0
      C(R2(-0.001), -0.0), C(R3(-0.0004), -0.0), C(R1(-0.0), -0.0), C(R2(0.0), 0.0),
      // from 1e16 on, and NaN and infinities, values stay unchanged
      C(R1(1e16), 1e16), C(R3(-1e16), -1e16), C(R2(123456789012345678.0), 123456789012345678.0),
      C(R3(kNaN), kNaN), C(R2(kInf), kInf), C(R2(-kInf), -kInf),
      // min and max propagate NaN
      C(Max(kNaN, 1), kNaN), C(Max(1, kNaN), kNaN), C(Min(kNaN, 1), kNaN), C(Min(1, kNaN), kNaN),
      C(Max(-1, 2), 2), C(Min(-1, 2), -1),
  };
  for (const Case& c : cases) EXPECT_TRUE(Identical(c.got, c.want)) << c.expr << " gave " << c.got << ", want " << c.want;
}
