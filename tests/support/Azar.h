#pragma once
// A small seeded generator of our own, so that painted sheets are the same bit for bit on every
// machine and library (the standard distributions are not).
#include <cmath>
#include <cstdint>

namespace omr::pintor {

class Azar {
 public:
  explicit Azar(uint64_t semilla) : s_(semilla) {}

  // splitmix64
  uint64_t Siguiente() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniforme() { return static_cast<double>(Siguiente() >> 11) * (1.0 / 9007199254740992.0); }
  double Entre(double a, double b) { return a + (b - a) * Uniforme(); }
  // Uniform in 0 .. n - 1 (n > 0).
  int32_t Indice(int32_t n) { return static_cast<int32_t>(Siguiente() % static_cast<uint64_t>(n)); }
  // Standard normal, Box-Muller.
  double Normal() {
    const double u = 1.0 - Uniforme();  // (0, 1]
    const double v = Uniforme();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  uint64_t s_;
};

}  // namespace omr::pintor
