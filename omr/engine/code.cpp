// The identification bar code on the line between the top corner marks: a start bar,
// 22 cells (16-bit id and its CRC-6) and an anchor bar, all measured in units of the tr mark.
#include <algorithm>
#include <cmath>
#include <vector>

#include "omr/engine/OmrReader.h"

namespace omr {

namespace {

Codigo Ausente() { return {"ausente", std::nullopt}; }
Codigo Ilegible() { return {"ilegible", std::nullopt}; }

}  // namespace

Codigo OmrReader::LeerCodigo() const {
  const Point* ptl = corners.Find("tl");
  const Point* ptr = corners.Find("tr");
  if (!ptl || !ptr) return Ausente();
  const Point tl = *ptl, tr = *ptr;

  const double d = Dist(tl, tr);
  if (d < 60) return Ausente();
  const Point u{(tr.x - tl.x) / d, (tr.y - tl.y) / d};
  const double m = (Cruce(tr, u.x, u.y) + Cruce(tr, -u.y, u.x)) * 0.5;
  if (m < 4) return Ausente();
  const double e = m / 20;

  const int32_t hw = std::max(2, Round((e * 5) * 0.8));
  const int64_t N = Floor(d);
  const double desde = d - 458 * e;  // runs must start after this
  const double hasta = d - 14 * e;   // and end before this

  // Fraction of dark pixels across the line at position p; off-image pixels count as light.
  auto perfilEn = [&](int64_t p) {
    int32_t oscuros = 0;
    for (int32_t j = -hw; j <= hw; ++j) {
      const int32_t x = Round((tl.x + p * u.x) - j * u.y);
      const int32_t y = Round((tl.y + p * u.y) + j * u.x);
      if (x >= 0 && y >= 0 && x < W && y < H && GrayAt(x, y) < 110) ++oscuros;
    }
    return static_cast<double>(oscuros) / (2 * hw + 1);
  };

  // A run that starts at or before `desde` never enters the list, so positions up to it need
  // not be profiled: a run cut there still starts too early. This bounds the work by 458 e.
  const int64_t L = std::clamp<int64_t>(Floor(desde), 0, N);
  std::vector<double> perfil(static_cast<size_t>(N - L + 1));
  for (int64_t p = L; p <= N; ++p) perfil[static_cast<size_t>(p - L)] = perfilEn(p);
  auto perfilDe = [&](int64_t p) { return p >= L ? perfil[static_cast<size_t>(p - L)] : perfilEn(p); };

  std::vector<Tramo> tramos;
  int64_t inicio = -1;
  for (int64_t p = L; p <= N + 1; ++p) {
    const bool oscuro = p <= N && perfilDe(p) >= 0.5;
    if (oscuro && inicio < 0) inicio = p;
    if (!oscuro && inicio >= 0) {
      const int64_t fin = p - 1;
      if (static_cast<double>(inicio) > desde && static_cast<double>(fin) < hasta)
        tramos.push_back({static_cast<int32_t>(inicio), static_cast<int32_t>(fin)});
      inicio = -1;
    }
  }
  if (tramos.empty()) return Ausente();

  const auto largo = [](const Tramo& t) { return static_cast<double>(int64_t{t.end} - t.start + 1); };
  const double objetivo = d - 28 * e;
  const std::optional<Tramo> ancla = TramoCercano(tramos, 1, objetivo);
  if (!ancla || std::fabs(ancla->end - objetivo) > 12 * e || largo(*ancla) < 5 * e || largo(*ancla) > 16 * e)
    return Ilegible();

  std::optional<Tramo> arranque;
  for (const Tramo& t : tramos) {
    if (!(t.end < ancla->start)) break;
    const double l = largo(t);
    if (l >= 18 * e && l <= 42 * e) {
      arranque = t;
      break;
    }
    if (l > 42 * e) return Ilegible();
  }
  if (!arranque) return Ilegible();

  const int64_t span = int64_t{ancla->end} + 1 - arranque->start;
  const double ratio = static_cast<double>(span) / e;
  if (ratio < 280 || ratio > 437.5) return Ilegible();
  const double q = static_cast<double>(span) / 350;

  std::vector<int32_t> bits;
  bits.reserve(22);
  const int64_t h = std::max(1, Round(3 * q));
  for (int32_t k = 0; k < 22; ++k) {
    const int64_t c = Round((37 + 14 * k) * q + arranque->start);
    double suma = 0;
    int64_t n = 0;
    for (int64_t i = std::max<int64_t>(0, c - h); i <= std::min<int64_t>(N, c + h); ++i) {
      suma += perfilDe(i);
      ++n;
    }
    const double media = n == 0 ? 0 : suma / static_cast<double>(n);
    if (media >= 0.5)
      bits.push_back(1);
    else if (media <= 0.2)
      bits.push_back(0);
    else
      return Ilegible();
  }

  const std::vector<int32_t> datos(bits.begin(), bits.begin() + 16);
  const std::vector<int32_t> crc = Crc6(datos);
  if (!std::equal(crc.begin(), crc.end(), bits.begin() + 16)) return Ilegible();
  int32_t id = 0;
  for (int32_t b : datos) id = id * 2 + b;
  return {"ok", id};
}

std::optional<Codigo> OmrReader::SondearCodigo() {
  if (!imagenBase) return std::nullopt;
  const Imagen imagenPrevia = imagen;
  const MapaEsquinas cornersPrevias = corners;
  std::optional<Codigo> hallado;
  for (int32_t a : {0, 180, 90, 270}) {
    FijarImagen(a == 0 ? *imagenBase : imagenBase->Girar(a));
    // Without the template, assume a 20-unit mark on a page 558 (narrow image) or 1209 units wide.
    const double c = static_cast<double>(W) / static_cast<double>(std::max(H, 1)) < 0.7 ? 558 : 1209;
    corners = DetectCorners(std::max(6, Round((static_cast<double>(W) * 20) / c)));
    Codigo r = LeerCodigo();
    if (r.Estado == "ok") {
      hallado = std::move(r);
      break;
    }
  }
  FijarImagen(imagenPrevia);
  corners = cornersPrevias;
  return hallado;
}

double OmrReader::Cruce(Point p, double dx, double dy) const {
  int32_t count = 1;
  for (const double s : {1.0, -1.0})
    for (int32_t i = 1; i <= 79; ++i) {
      const int32_t x = Round(p.x + (s * dx) * i);
      const int32_t y = Round(p.y + (s * dy) * i);
      if (x < 0 || y < 0 || x >= W || y >= H || GrayAt(x, y) >= 110) break;
      ++count;
    }
  return count;
}

std::optional<Tramo> OmrReader::TramoCercano(const std::vector<Tramo>& tramos, int32_t extremo, double objetivo) {
  if (extremo != 0 && extremo != 1) Fail(FailureKind::Index, "Index was outside the bounds of the array.");
  double best = 1000000000;
  std::optional<Tramo> elegido;
  for (const Tramo& t : tramos) {
    const double dist = std::fabs((extremo == 0 ? t.start : t.end) - objetivo);
    if (dist < best) {
      best = dist;
      elegido = t;
    }
  }
  return elegido;
}

std::vector<int32_t> OmrReader::Crc6(const std::vector<int32_t>& bits) {
  // Generator x^6 + x + 1, register from 0, no reflection, no final inversion.
  int32_t reg = 0;
  for (int32_t b : bits) {
    const int32_t f = b ^ ((reg >> 5) & 1);
    reg = (reg * 2) & 63;
    if (f == 1) reg ^= 3;
  }
  std::vector<int32_t> out;
  for (int i = 5; i >= 0; --i) out.push_back((reg >> i) & 1);
  return out;
}

}  // namespace omr
