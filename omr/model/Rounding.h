#pragma once
// The rounding words every measure and report goes through. Nothing else may round.
#include <cmath>
#include <cstdint>
#include <limits>

namespace omr {

// Saturating conversion to 32 bits, toward zero; NaN gives 0.
inline int32_t Sat32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline int32_t Sat32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Halves away from zero: 0.49999999999999994 with the sign of the value, then truncated.
inline double RoundAway(double v) { return std::trunc(v + std::copysign(0.49999999999999994, v)); }

inline int32_t Round(double v) { return Sat32(RoundAway(v)); }
inline int32_t Truncate(double v) { return Sat32(v); }
// Halves to the even neighbour (the current rounding mode, to-nearest by default); only the
// bilinear resampling rounds this way.
inline int32_t RoundEven(double v) { return Sat32(std::nearbyint(v)); }
inline int32_t Floor(double v) { return Sat32(std::floor(v)); }

inline double RoundDecimals(double v, double factor) {
  if (!(std::fabs(v) < 1e16)) return v;  // large values and NaN stay as they are
  return RoundAway(v * factor) / factor;
}
inline double R1(double v) { return RoundDecimals(v, 10.0); }
inline double R2(double v) { return RoundDecimals(v, 100.0); }
inline double R3(double v) { return RoundDecimals(v, 1000.0); }

// Minimum and maximum of doubles that propagate NaN (std::min/max and fmin/fmax do not).
// Equal zeros: Max prefers +0, Min prefers -0.
inline double Max(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}
inline double Min(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}

// Strict weak order for stable sorts of measurements: NaN before every number, NaN equal to NaN,
// -0 equal to 0.
inline bool NanFirstLess(double a, double b) {
  if (std::isnan(a)) return !std::isnan(b);
  if (std::isnan(b)) return false;
  return a < b;
}

// Doubles compare equal when numerically equal or both NaN.
inline bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace omr
