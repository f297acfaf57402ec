// Corner marks and the template-to-pixel map.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "omr/engine/OmrReader.h"

namespace omr {

namespace {

struct Bloque {
  double media;
  int32_t x;
  int32_t y;
};

Point CentroBloque(int64_t x, int64_t y, int32_t size) {
  return {static_cast<double>(x) + size * 0.5, static_cast<double>(y) + size * 0.5};
}

Point CentroRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return {static_cast<double>(int64_t{x0} + x1) * 0.5, static_cast<double>(int64_t{y0} + y1) * 0.5};
}

// The 25-sample sums of n blocks along a row, paso pixels apart, each block wholly inside;
// primera is the first sample of the first block and d the sample offsets from it. The pixels
// first, then their levels in one plain loop the compiler can widen (wider where the processor
// allows): the sum is of integers, so its order does not matter, and each level is the same
// double expression either way.
__attribute__((target_clones("avx2", "default"))) void SumasFila(const int32_t* primera, size_t w, size_t n,
                                                                 size_t paso, const std::array<size_t, 5>& d,
                                                                 int64_t* sumas) {
  for (size_t k = 0; k < n; ++k) {
    const int32_t* base = primera + k * paso;
    int32_t muestras[25];
    for (size_t i = 0; i < 5; ++i) {
      const int32_t* fila = base + d[i] * w;
      for (size_t j = 0; j < 5; ++j) muestras[i * 5 + j] = fila[d[j]];
    }
    int64_t suma = 0;
    for (int m = 0; m < 25; ++m) suma += OmrReader::Gris(muestras[m]);
    sumas[k] = suma;
  }
}

std::array<size_t, 5> DesdeLaPrimera(const std::array<int64_t, 5>& o) {
  std::array<size_t, 5> d;
  for (size_t k = 0; k < 5; ++k) d[k] = static_cast<size_t>(o[k] - o[0]);
  return d;
}

int64_t PasoBloques(int32_t size) { return std::max(2, Truncate(size * 0.25)); }

// How many blocks of the grid fit along one side, from a to b.
int64_t BloquesEnLado(int64_t a, int64_t b, int32_t size, int64_t step) {
  return b - size < a ? 0 : (b - size - a) / step + 1;
}

// The levels of the block grid of a square, top row first, each row left to right. A row
// wholly inside the image is summed in one call.
template <typename F>
void RecorrerBloques(const OmrReader& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size,
                     const std::array<int64_t, 5>& o, F&& f) {
  const int64_t step = PasoBloques(size);
  const int64_t n = BloquesEnLado(x0, x1, size, step);
  if (n == 0) return;
  const int64_t xn = x0 + (n - 1) * step;
  const std::array<size_t, 5> d = DesdeLaPrimera(o);
  std::vector<int64_t> sumas;  // only a row inside needs them, and then n is below the width
  for (int64_t y = y0; y <= int64_t{y1} - size; y += step) {
    if (x0 + o[0] >= 0 && y + o[0] >= 0 && xn + o[4] < r.W && y + o[4] < r.H) {
      sumas.resize(static_cast<size_t>(n));
      const size_t primera = static_cast<size_t>(y + o[0]) * static_cast<size_t>(r.W) + static_cast<size_t>(x0 + o[0]);
      SumasFila(r.imagen.Pixeles() + primera, static_cast<size_t>(r.W), sumas.size(), static_cast<size_t>(step), d,
                sumas.data());
      for (int64_t k = 0; k < n; ++k)
        f(static_cast<int32_t>(x0 + k * step), static_cast<int32_t>(y), static_cast<double>(sumas[k]) / 25.0);
      continue;
    }
    for (int64_t x = x0; x <= int64_t{x1} - size; x += step)
      f(static_cast<int32_t>(x), static_cast<int32_t>(y), r.MediaBloque(static_cast<int32_t>(x), static_cast<int32_t>(y), o));
  }
}

size_t CuentaBloques(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size) {
  const int64_t step = PasoBloques(size);
  return static_cast<size_t>(BloquesEnLado(x0, x1, size, step) * BloquesEnLado(y0, y1, size, step));
}

struct Fila {
  const char* k0;
  const char* k1;
  const char* k2;
  const char* k3;
};
constexpr Fila kFilas[] = {
    {"tl", "tr", "bl", "br"},
    {"tr", "tl", "br", "bl"},
    {"br", "tr", "bl", "tl"},
    {"bl", "tl", "br", "tr"},
};

}  // namespace

void OmrReader::Esquinas(const Plantilla& p) {
  const double g = p.reg_size.value_or(20);
  const int32_t size = std::max(6, Round((g * W) / p.page_width));
  corners = DetectCorners(size);
  escalaX = Max(0.05, Dist(corners.Get("tl"), corners.Get("tr")) / regDX);
  escalaY = Max(0.05, Dist(corners.Get("tl"), corners.Get("bl")) / regDY);
}

MapaEsquinas OmrReader::DetectCorners(int32_t size) {
  const int32_t rw = Truncate(W * 0.42);
  const int32_t rh = Truncate(H * 0.42);
  MapaEsquinas m;
  m.Set("tl", EsquinaExtrema(0, 0, rw, rh, size, -1, -1));
  m.Set("tr", EsquinaExtrema(W - rw, 0, W, rh, size, +1, -1));
  m.Set("br", EsquinaExtrema(W - rw, H - rh, W, H, size, +1, +1));
  m.Set("bl", EsquinaExtrema(0, H - rh, rw, H, size, -1, +1));
  for (const char* k : {"tl", "tr", "br", "bl"}) m.Set(k, AfinarEsquina(m.Get(k), size));

  // The four centres should form a parallelogram; the corner that misses it most is
  // searched again. Which one that is depends on the rounding, so keep the order of operations.
  double peor = 0;
  const char* elegida = nullptr;
  Point pred;
  for (const Fila& f : kFilas) {
    const Point k0 = m.Get(f.k0), k1 = m.Get(f.k1), k2 = m.Get(f.k2), k3 = m.Get(f.k3);
    const Point q{(k1.x + k2.x) - k3.x, (k1.y + k2.y) - k3.y};
    const double e = Dist(q, k0);
    if (e > peor) {
      peor = e;
      elegida = f.k0;
      pred = q;
    }
  }
  const double w = W, h = H;
  const double d = std::sqrt(w * w + h * h);
  if (!elegida || peor <= d * 0.04) return m;

  const int64_t r = Round(d * 0.06);
  const int64_t cx = Truncate(pred.x), cy = Truncate(pred.y);
  const auto x0 = static_cast<int32_t>(std::max<int64_t>(0, cx - r));
  const auto x1 = static_cast<int32_t>(std::min<int64_t>(W, cx + r));
  const auto y0 = static_cast<int32_t>(std::max<int64_t>(0, cy - r));
  const auto y1 = static_cast<int32_t>(std::min<int64_t>(H, cy + r));
  m.Set(elegida, AfinarEsquina(DarkestBlock(x0, y0, x1, y1, size), size));
  diag.EsquinaRebuscada = elegida;
  return m;
}

Point OmrReader::EsquinaExtrema(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size, int32_t sx,
                                int32_t sy) const {
  const std::array<int64_t, 5> o = MuestrasBloque(size);
  std::vector<Bloque> cands;
  cands.reserve(CuentaBloques(x0, y0, x1, y1, size));
  RecorrerBloques(*this, x0, y0, x1, y1, size, o,
                  [&](int32_t x, int32_t y, double media) { cands.push_back({media, x, y}); });
  if (cands.empty()) return CentroRegion(x0, y0, x1, y1);

  std::vector<double> medias;
  medias.reserve(cands.size());
  for (const Bloque& b : cands) medias.push_back(b.media);
  // Only the lowest and the lower median are needed, not the whole order.
  const auto mitad = medias.begin() + static_cast<std::ptrdiff_t>((medias.size() - 1) / 2);
  std::nth_element(medias.begin(), mitad, medias.end());
  const double med = *mitad;
  const double lo = *std::min_element(medias.begin(), mitad + 1);
  const double thr = lo + (med - lo) * 0.25;

  // A mark is a dark block with mostly light surroundings, lying furthest toward the corner.
  double best = -std::numeric_limits<double>::infinity();
  const Bloque* tomado = nullptr;
  for (const Bloque& b : cands) {
    if (b.media > thr) continue;
    // At least 5 of the 8 neighbours must be lighter; stop counting once that is settled.
    int claros = 0, oscuros = 0;
    for (const auto& v : vecinos) {
      const int64_t nx = b.x + int64_t{v[0]} * size, ny = b.y + int64_t{v[1]} * size;
      (MediaBloque(Sat32(nx), Sat32(ny), o) > thr ? claros : oscuros) += 1;
      if (claros >= 5 || oscuros > 3) break;
    }
    if (claros < 5) continue;
    const double score = (b.x + size * 0.5) * sx + (b.y + size * 0.5) * sy;
    if (score > best + 1e-9 || (tomado && std::fabs(score - best) < 1e-9 && tomado->media > b.media)) {
      best = score;
      tomado = &b;
    }
  }
  if (tomado) return CentroBloque(tomado->x, tomado->y, size);

  const Bloque* oscuro = &cands.front();
  for (const Bloque& b : cands)
    if (b.media < oscuro->media) oscuro = &b;
  return CentroBloque(oscuro->x, oscuro->y, size);
}

std::array<int64_t, 5> OmrReader::MuestrasBloque(int32_t size) {
  // 25 samples spread over the inner 70% of the block stand in for all of its pixels.
  const double inner = Max(4.0, size * 0.7);
  const double m = (size - inner) * 0.5;
  std::array<int64_t, 5> o;
  for (int k = 0; k < 5; ++k) o[static_cast<size_t>(k)] = Truncate((k * inner) * 0.25 + m);
  return o;
}

double OmrReader::MediaBloque(int32_t x, int32_t y, int32_t size) const { return MediaBloque(x, y, MuestrasBloque(size)); }

double OmrReader::MediaBloque(int32_t x, int32_t y, const std::array<int64_t, 5>& o) const {  // A block wholly inside needs no test per sample.
  if (int64_t{x} + o[0] >= 0 && int64_t{y} + o[0] >= 0 && int64_t{x} + o[4] < W && int64_t{y} + o[4] < H) {
    const size_t primera = static_cast<size_t>(y + o[0]) * static_cast<size_t>(W) + static_cast<size_t>(x + o[0]);
    int64_t suma = 0;
    SumasFila(imagen.Pixeles() + primera, static_cast<size_t>(W), 1, 0, DesdeLaPrimera(o), &suma);
    return static_cast<double>(suma) / 25.0;
  }
  int64_t suma = 0;
  for (size_t i = 0; i < 5; ++i) {
    const int64_t py = int64_t{y} + o[i];
    for (size_t j = 0; j < 5; ++j) {
      const int64_t px = int64_t{x} + o[j];
      const bool dentro = px >= 0 && py >= 0 && px < W && py < H;
      suma += dentro ? GrayAt(static_cast<int32_t>(px), static_cast<int32_t>(py)) : 255;
    }
  }
  return static_cast<double>(suma) / 25.0;
}

Point OmrReader::DarkestBlock(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t size) const {
  double best = 1e9;
  Point res = CentroRegion(x0, y0, x1, y1);
  const std::array<int64_t, 5> o = MuestrasBloque(size);
  RecorrerBloques(*this, x0, y0, x1, y1, size, o, [&](int32_t x, int32_t y, double lvl) {
    if (lvl < best) {
      best = lvl;
      res = CentroBloque(x, y, size);
    }
  });
  return res;
}

Point OmrReader::AfinarEsquina(Point p, int32_t size) const {
  const int64_t r = Round(size * 0.65);
  const int64_t cx = Round(p.x), cy = Round(p.y);
  // Only the part of the window inside the image can hold dark pixels.
  const int64_t xa = std::max<int64_t>(0, cx - r), xb = std::min<int64_t>(int64_t{W} - 1, cx + r);
  const int64_t ya = std::max<int64_t>(0, cy - r), yb = std::min<int64_t>(int64_t{H} - 1, cy + r);
  int64_t n = 0, sx = 0, sy = 0;
  for (int64_t y = ya; y <= yb; ++y)
    for (int64_t x = xa; x <= xb; ++x)
      if (GrayAt(static_cast<int32_t>(x), static_cast<int32_t>(y)) < 110) {
        ++n;
        sx += x;
        sy += y;
      }
  const double necesarios = static_cast<double>(int64_t{size} * size) * 0.4;
  if (!(static_cast<double>(n) > necesarios)) return p;
  return {static_cast<double>(sx) / static_cast<double>(n), static_cast<double>(sy) / static_cast<double>(n)};
}

Point OmrReader::MapP(double x, double y) const {
  const double u = (x - regX0) / regDX;
  const double v = (y - regY0) / regDY;
  const Point& tl = corners.Get("tl");
  const Point& tr = corners.Get("tr");
  const Point& bl = corners.Get("bl");
  const Point& br = corners.Get("br");
  return Lerp(Lerp(tl, tr, u), Lerp(bl, br, u), v);
}

}  // namespace omr
