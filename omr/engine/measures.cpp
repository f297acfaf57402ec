/*
 * Reads paper levels, fill ratios and mean levels from the loaded image through the dropout
 * channel, and holds the order statistics and point arithmetic that other engine steps share.
 * PapelDeHoja runs once per reading, after the corners are set, and its result becomes the papel
 * field that PapelLocal falls back on. Positions off the image are skipped, so each sampler has a
 * fallback for when none was inside.
 */
#include <algorithm>
#include <cmath>

#include "omr/engine/OmrReader.h"

namespace omr {

namespace {

// The lower median of collected levels: index floor((n - 1) * 0.5) of the sorted list.
double MedianaInferior(std::vector<int32_t>& niveles) {
  // Sorts the caller's vector in place and needs at least one level; 10, 20, 200 and 250 give
  // index 1, so 20.
  std::sort(niveles.begin(), niveles.end());
  return niveles[static_cast<size_t>(Floor((static_cast<int64_t>(niveles.size()) - 1) * 0.5))];
}

std::vector<double> Ordenada(const std::vector<double>& lista) {
  std::vector<double> s = lista;
  // A plain less-than gives NaN no consistent place, which would break the ordering the sort
  // relies on.
  std::stable_sort(s.begin(), s.end(), NanFirstLess);
  return s;
}

}  // namespace

double OmrReader::PapelDeHoja() const {
  const Point tl = corners.Get("tl"), tr = corners.Get("tr"), bl = corners.Get("bl"), br = corners.Get("br");
  std::vector<int32_t> niveles;
  niveles.reserve(39 * 39);
  for (int32_t i = 1; i <= 39; ++i) {
    // Fractions run from 1/40 to 39/40, so the grid of up to 1521 points stays off the sheet's
    // edges.
    const double u = i / 40.0;
    const Point top = Lerp(tl, tr, u), bottom = Lerp(bl, br, u);
    for (int32_t j = 1; j <= 39; ++j) {
      const Point p = Lerp(top, bottom, j / 40.0);
      const int32_t px = Round(p.x), py = Round(p.y);
      if (px >= 0 && py >= 0 && px < W && py < H) niveles.push_back(ChannelAt(px, py));
    }
  }
  if (niveles.empty()) return 255;
  return MedianaInferior(niveles);
}

double OmrReader::PapelLocal(double x, double y, double r) const {
  std::vector<int32_t> niveles;
  niveles.reserve(direcciones.size());
  for (const Point& d : direcciones) {
    // Samples sit at 1.5 r, beyond the printed ring: r = 12 reads 18 px from the centre.
    const int32_t px = Round((r * d.x) * 1.5 + x), py = Round((r * d.y) * 1.5 + y);
    if (px >= 0 && py >= 0 && px < W && py < H) niveles.push_back(ChannelAt(px, py));
  }
  if (niveles.empty()) return papel;
  return MedianaInferior(niveles);
}

namespace {

// Visits the inside pixels of the disc of radius r around (cx, cy). The loops are clipped to
// the image first, so any radius ends quickly, and the squares are unsigned 64-bit, so none
// overflows; only inside positions would have been counted anyway.
template <typename F>
void RecorrerDisco(int32_t cx, int32_t cy, int32_t r, int32_t W, int32_t H, F&& f) {
  const int64_t R = r;
  const uint64_t r2 = static_cast<uint64_t>(R * R);
  const int64_t dy0 = std::max<int64_t>(-R, -static_cast<int64_t>(cy));
  const int64_t dy1 = std::min<int64_t>(R, static_cast<int64_t>(H) - 1 - cy);
  // A centre off the image can leave the range empty: cx = -5 with r = 3 gives 5 to 3, so nothing
  // is visited.
  const int64_t dx0 = std::max<int64_t>(-R, -static_cast<int64_t>(cx));
  const int64_t dx1 = std::min<int64_t>(R, static_cast<int64_t>(W) - 1 - cx);
  for (int64_t dy = dy0; dy <= dy1; ++dy) {
    const uint64_t ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    for (int64_t dx = dx0; dx <= dx1; ++dx) {
      const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx);
      if (ax * ax + ay * ay <= r2) f(static_cast<int32_t>(cx + dx), static_cast<int32_t>(cy + dy));
    }
  }
}

}  // namespace

double OmrReader::FillRatio(int32_t cx, int32_t cy, int32_t r, double umbral) const {
  int32_t n = 0, oscuros = 0;
  RecorrerDisco(cx, cy, r, W, H, [&](int32_t x, int32_t y) {
    ++n;
    if (umbral > ChannelAt(x, y)) ++oscuros;  // a level equal to the threshold is not dark
  });
  return n == 0 ? 0.0 : static_cast<double>(oscuros) / n;
}

double OmrReader::MediaCanal(int32_t cx, int32_t cy, int32_t r) const {
  int64_t suma = 0, n = 0;
  RecorrerDisco(cx, cy, r, W, H, [&](int32_t x, int32_t y) {
    suma += ChannelAt(x, y);
    ++n;
  });
  return n == 0 ? 255.0 : static_cast<double>(suma) / static_cast<double>(n);
}

double OmrReader::Percentil(const std::vector<double>& lista, double p) {
  if (lista.empty()) return 0;
  const std::vector<double> s = Ordenada(lista);
  // Picks an element and never averages: four values at p = 0.5 give index floor(1.5) = 1, the
  // lower middle one.
  const int32_t k = Floor((static_cast<int64_t>(s.size()) - 1) * p);
  if (k < 0 || static_cast<size_t>(k) >= s.size()) Fail(FailureKind::Argument, "Percentile must lie within 0..1.");
  return s[static_cast<size_t>(k)];
}

double OmrReader::Mediana(const std::vector<double>& lista) {
  const std::vector<double> s = Ordenada(lista);
  const size_t n = s.size();
  if (n == 0) return 0;
  if (n % 2 == 1) return s[n / 2];
  // Unlike Percentil at 0.5, an even count averages the middle pair: 1, 2, 3, 10 gives 2.5, not 2.
  return (s[n / 2 - 1] + s[n / 2]) * 0.5;
}

double OmrReader::Dist(Point a, Point b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

Point OmrReader::Lerp(Point a, Point b, double t) { return Point{(b.x - a.x) * t + a.x, (b.y - a.y) * t + a.y}; }

}  // namespace omr
