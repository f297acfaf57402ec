// Printed-ring search: the whole-pixel shift that lays a question's expected centres onto
// the printed bubble rings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "omr/model/Rounding.h"

namespace omr {

namespace {

// Far beyond any printed bubble; keeps the default ranges (0.35 r) small.
constexpr double kRadioMaximo = 128.0;
// Far beyond any row spacing; keeps an explicit range finite.
constexpr int32_t kAlcanceMaximo = 1024;

// Ring value of an inside pixel: blue under a red dropout, gray otherwise.
inline int32_t ValorAro(int32_t p, bool azul) { return azul ? (p & 0xFF) : OmrReader::Gris(p); }

}  // namespace

std::optional<int32_t> OmrReader::AroAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= W || y >= H) return std::nullopt;
  return ValorAro(imagen.At(x, y), AroEnAzul());
}

OmrReader::MuestrasAro::MuestrasAro(double radio, bool enAzul) : r(radio), azul(enAzul) {
  // The same products as written per sample: rho * d and (1.5 * r) * d.
  for (size_t i = 0; i < direcciones.size(); ++i) {
    const Point& d = direcciones[i];
    size_t k = 2 * i;
    for (double rho : {r - 0.7, r + 0.7}) anillo[k++] = Point{rho * d.x, rho * d.y};
    fuera[i] = Point{1.5 * r * d.x, 1.5 * r * d.y};
  }
}

double OmrReader::PuntajeAro(double cx, double cy, double r) const {
  return PuntajeAro(cx, cy, MuestrasAro(r, AroEnAzul()));
}

double OmrReader::PuntajeAro(double cx, double cy, const MuestrasAro& m) const {
  const double r = m.r;
  // Every sample lies within 1.5 |r| + 0.7 of the centre: a centre that far off the image
  // samples nothing. NaN never takes this exit (a NaN coordinate rounds to 0, inside).
  const double margen = 1.5 * std::fabs(r) + 2.0;
  if (cx < -margen || cy < -margen || cx > W + margen || cy > H + margen) return 0.0;

  const bool azul = m.azul;
  int64_t ringSum = 0, outerSum = 0;
  int32_t ringCount = 0, outerCount = 0;

  // Every sample well inside: positive, finite and in range, so Round is the half below one
  // added and truncated, and no sample needs a test.
  if (cx >= margen && cy >= margen && cx + margen <= W - 1 && cy + margen <= H - 1) {
    const int32_t* px = imagen.Pixeles();
    const size_t w = static_cast<size_t>(W);
    auto valor = [&](const Point& o) {
      const auto x = static_cast<size_t>((cx + o.x) + 0.49999999999999994);
      const auto y = static_cast<size_t>((cy + o.y) + 0.49999999999999994);
      return 255 - ValorAro(px[x + y * w], azul);
    };
    for (const Point& o : m.anillo) ringSum += valor(o);
    for (const Point& o : m.fuera) outerSum += valor(o);
    return static_cast<double>(ringSum) / 32 - static_cast<double>(outerSum) / 16;
  }
  auto muestra = [&](const Point& o, int64_t& sum, int32_t& count) {
    const int32_t x = Round(cx + o.x), y = Round(cy + o.y);
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    sum += 255 - ValorAro(imagen.At(x, y), azul);
    count += 1;
  };
  for (const Point& o : m.anillo) muestra(o, ringSum, ringCount);
  for (const Point& o : m.fuera) muestra(o, outerSum, outerCount);
  if (ringCount == 0 || outerCount == 0) return 0.0;
  return static_cast<double>(ringSum) / ringCount - static_cast<double>(outerSum) / outerCount;
}

ResultadoBusqueda OmrReader::BusquedaLocal(const std::vector<Point>& puntos, double r,
                                           std::optional<int32_t> alcanceY,
                                           std::optional<int32_t> alcanceX) const {
  if (r > kRadioMaximo) Fail(FailureKind::Limit, "The ring radius exceeds the limit of 128 px.");
  auto rango = [&](std::optional<int32_t> alcance) -> int64_t {
    if (!alcance) return std::max(2, Round(0.35 * r));
    if (*alcance > kAlcanceMaximo) Fail(FailureKind::Limit, "The ring search range exceeds the limit of 1024 px.");
    return *alcance;
  };
  const int64_t A = rango(alcanceY);
  const int64_t B = rango(alcanceX);

  const MuestrasAro muestras(r, AroEnAzul());
  // The stages revisit some shifts; a shift's score is the same every time, so it is kept.
  struct Visto {
    int64_t dx, dy;
    double s;
  };
  std::vector<Visto> vistos;
  vistos.reserve(64);
  auto Score = [&](int64_t dx, int64_t dy) {
    for (const Visto& v : vistos)
      if (v.dx == dx && v.dy == dy) return v.s;
    double suma = 0.0;
    for (const Point& p : puntos)
      suma += PuntajeAro(p.x + static_cast<double>(dx), p.y + static_cast<double>(dy), muestras);
    const double s = suma / static_cast<double>(puntos.size());
    vistos.push_back({dx, dy, s});
    return s;
  };

  const double s0 = Score(0, 0);
  double best = s0;
  int64_t bx = 0, by = 0;

  // Vertical first, then horizontal on the row found, then a fixed 3 x 3 window:
  // separable on purpose, and only a strictly better score replaces (NaN never does).
  const int64_t paso = A > 6 ? 2 : 1;
  for (int64_t dy = -A; dy <= A; dy += paso) {
    const double s = Score(0, dy);
    if (s > best) best = s, by = dy;
  }
  for (int64_t dx = -B; dx <= B; ++dx) {
    const double s = Score(dx, by);
    if (s > best) best = s, bx = dx;
  }
  const int64_t cx = bx, cy = by;
  for (int64_t dy = cy - 1; dy <= cy + 1; ++dy) {
    for (int64_t dx = cx - 1; dx <= cx + 1; ++dx) {
      if (std::llabs(dx) > B || std::llabs(dy) > A) continue;
      const double s = Score(dx, dy);
      if (s > best) best = s, bx = dx, by = dy;
    }
  }

  if (best - s0 < 4.0) return {0, 0, false, s0};
  return {static_cast<int32_t>(bx), static_cast<int32_t>(by), std::llabs(bx) >= B || std::llabs(by) >= A, best};
}

}  // namespace omr
