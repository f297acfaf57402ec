// Row-mark corrections: how far each printed row mark lies from where the corner map puts it,
// and the per-row anchors that turn those offsets into a correction at any x.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "omr/model/Rounding.h"

namespace omr {

namespace {

// Far beyond any printed sheet; keep every scan bounded.
constexpr size_t kMarcasMaximas = 2000;
constexpr int64_t kPreguntasMaximas = 10000;
constexpr int64_t kBurbujasMaximas = 20000;

constexpr int32_t kOscuro = 110;

// 1 for each dark pixel of a row stretch, 0 for the others: one plain loop the compiler can
// widen (wider where the processor allows), each level the same double expression either way.
__attribute__((target_clones("avx2", "default"))) void MarcarOscuros(const int32_t* px, size_t n, int32_t* out) {
  for (size_t k = 0; k < n; ++k) out[k] = OmrReader::Gris(px[k]) < kOscuro;
}

}  // namespace

std::optional<std::vector<double>> OmrReader::DeltasMarcas(const std::vector<double>& marks, double mx,
                                                           const Plantilla& p, Salud& salud) const {
  const size_t n = marks.size();
  if (n == 0) return std::nullopt;
  if (n > kMarcasMaximas) Fail(FailureKind::Limit, "A row-mark list exceeds the limit of 2000 marks.");

  const double mw = p.mark_w.value_or(14.0) * escalaX;
  const double mh = p.mark_h.value_or(6.0) * escalaY;
  const int64_t hw = std::max(4, Round(0.9 * mw));
  const int32_t nmin = std::max(2, Round(0.35 * mw));
  const double hMin = Max(1.0, 0.4 * mh);
  const double hMax = 2.2 * mh + 2.0;

  struct Ventana {
    Point e;
    int64_t ex, ey, d;
  };
  std::vector<Ventana> ventanas(n);
  for (size_t i = 0; i < n; ++i) {
    std::optional<double> gap;
    if (i > 0) gap = std::fabs(marks[i] - marks[i - 1]);
    if (i + 1 < n) {
      const double g = std::fabs(marks[i + 1] - marks[i]);
      gap = gap ? Min(*gap, g) : g;
    }
    const double g = (!gap || *gap > 1e8) ? 40.0 : *gap;
    const Point e = MapP(mx, marks[i]);
    ventanas[i] = {e, Round(e.x), Round(e.y), std::max(4, Round(g * 0.45 * escalaY))};
  }

  // Dark pixels per row, counted once per row over the columns any window can reach.
  // Rows and columns off the image count nothing, so the loops only visit the image.
  int64_t c0 = W, c1 = -1;
  for (const Ventana& v : ventanas) {
    c0 = std::min(c0, std::max<int64_t>(0, v.ex - hw));
    c1 = std::max(c1, std::min<int64_t>(W - 1, v.ex + hw));
  }
  // One flat table of row prefixes, each row filled the first time a window reaches it.
  const size_t ancho = c1 >= c0 ? static_cast<size_t>(c1 - c0 + 2) : 1;
  const auto prefijos = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(std::max(H, 0)) * ancho);
  std::vector<uint8_t> hecha(static_cast<size_t>(std::max(H, 0)), 0);
  auto oscuros = [&](int64_t j, int64_t ex) -> int32_t {
    const int64_t a = std::max<int64_t>(0, ex - hw), b = std::min<int64_t>(W - 1, ex + hw);
    if (a > b) return 0;
    int32_t* pre = prefijos.get() + static_cast<size_t>(j) * ancho;
    if (!hecha[static_cast<size_t>(j)]) {
      hecha[static_cast<size_t>(j)] = 1;
      pre[0] = 0;
      MarcarOscuros(imagen.Pixeles() + static_cast<size_t>(j) * static_cast<size_t>(W) + c0, ancho - 1, pre + 1);
      for (size_t k = 1; k < ancho; ++k) pre[k] += pre[k - 1];
    }
    return pre[b - c0 + 1] - pre[a - c0];
  };

  std::vector<std::optional<double>> res(n);
  for (size_t i = 0; i < n; ++i) {
    const Ventana& v = ventanas[i];
    std::optional<double> mejor;
    double mejorDist = 0;
    auto candidato = [&](int64_t a, int64_t b) {
      const double h = static_cast<double>(b - a + 1);
      if (!(hMin <= h && h <= hMax)) return;
      const double c = static_cast<double>(a + b) * 0.5;
      const double dist = std::fabs(c - v.e.y);
      if (!mejor || dist < mejorDist) mejor = c - v.e.y, mejorDist = dist;
    };
    // The window's rows beyond the image, and its extra last row, are light: they only end runs.
    const int64_t lo = std::max<int64_t>(v.ey - v.d, 0), hi = std::min<int64_t>(v.ey + v.d, int64_t{H} - 1);
    int64_t inicio = -1;
    for (int64_t j = lo; j <= hi; ++j) {
      const bool oscura = oscuros(j, v.ex) >= nmin;
      if (oscura && inicio < 0) inicio = j;
      if (!oscura && inicio >= 0) candidato(inicio, j - 1), inicio = -1;
    }
    if (inicio >= 0) candidato(inicio, hi);
    res[i] = mejor;
    salud.buscadas += 1;
    if (mejor) salud.encontradas += 1;
  }

  const double sp = escalaY * (n > 1 ? std::fabs(marks[n - 1] - marks[0]) / static_cast<double>(n - 1) : 40.0);

  // Outliers are judged on the unfiltered results; only the copy loses them.
  std::vector<std::optional<double>> filtrados = res;
  const double tolerancia = Max(3.0, 0.3 * sp);
  for (size_t i = 0; i < n; ++i) {
    if (!res[i]) continue;
    std::vector<double> cerca;
    const size_t k0 = i >= 3 ? i - 3 : 0, k1 = std::min(n - 1, i + 3);
    for (size_t k = k0; k <= k1; ++k)
      if (k != i && res[k]) cerca.push_back(*res[k]);
    if (cerca.size() >= 2 && std::fabs(*res[i] - Mediana(cerca)) > tolerancia) {
      filtrados[i].reset();
      salud.atipicas += 1;
    }
  }

  // Gaps take a straight line between the good marks around them; nothing is extrapolated.
  std::vector<size_t> siguiente(n + 1, n);
  for (size_t i = n; i-- > 0;) siguiente[i] = filtrados[i] ? i : siguiente[i + 1];
  std::vector<double> out(n);
  std::optional<size_t> anterior;
  for (size_t i = 0; i < n; ++i) {
    if (filtrados[i]) {
      out[i] = *filtrados[i];
      anterior = i;
      continue;
    }
    const size_t a = siguiente[i];
    if (anterior && a < n) {
      const double vb = *filtrados[*anterior], va = *filtrados[a];
      out[i] = vb + (va - vb) * static_cast<double>(i - *anterior) / static_cast<double>(a - *anterior);
    } else if (anterior) {
      out[i] = *filtrados[*anterior];
    } else if (a < n) {
      out[i] = *filtrados[a];
    } else {
      out[i] = 0.0;
    }
  }

  if (std::any_of(out.begin(), out.end(), [&](double v) { return std::fabs(v) > 0.5 * sp; }))
    salud.correccionesGrandes += 1;
  return out;
}

std::optional<int32_t> OmrReader::FilaCercana(const std::vector<double>& marks, double y) {
  // A NaN distance is never the smallest.
  std::optional<size_t> mejor;
  double mejorDist = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < marks.size(); ++i) {
    const double d = std::fabs(marks[i] - y);
    if (d < mejorDist) mejor = i, mejorDist = d;
  }
  if (!mejor || !(mejorDist < 12.0)) return std::nullopt;
  return static_cast<int32_t>(*mejor);
}

double OmrReader::Interpolar(const std::vector<Ancla>& anclas, double x) {
  if (anclas.empty()) Fail(FailureKind::Index, "Index was outside the bounds of the array.");
  if (anclas.size() == 1) return anclas[0].dy;
  std::vector<Ancla> orden = anclas;
  std::stable_sort(orden.begin(), orden.end(), [](const Ancla& a, const Ancla& b) { return NanFirstLess(a.x, b.x); });
  const Ancla& f = orden.front();
  const Ancla& l = orden.back();
  if (std::fabs(l.x - f.x) < 1.0) return f.dy;
  return f.dy + (l.dy - f.dy) * (x - f.x) / (l.x - f.x);
}

void OmrReader::AnclaDerechaPorAros(const Plantilla& p, const FilaMap& filaResp, AnclasGrupo& anclasResp) const {
  int64_t preguntas = 0, burbujas = 0;
  for (const Plantilla::Bloque& b : p.blocks) {
    if (!EsBloqueRespuestas(b.name) || b.num_questions <= 0) continue;
    preguntas += b.num_questions;
    burbujas += int64_t{b.num_questions} * static_cast<int64_t>(b.options.size());
  }
  if (preguntas > kPreguntasMaximas)
    Fail(FailureKind::Limit, "The answer blocks exceed the limit of 10000 questions.");
  if (burbujas > kBurbujasMaximas) Fail(FailureKind::Limit, "The answer blocks exceed the limit of 20000 bubbles.");

  // The rightmost question of every row (the first in template order on ties).
  struct Fila {
    const Plantilla::Bloque* bloque;
    double rr, x0, y;
  };
  std::map<int32_t, Fila> filas;
  for (const Plantilla::Bloque& b : p.blocks) {
    if (!EsBloqueRespuestas(b.name)) continue;
    const double rr = b.ring_r ? *b.ring_r : p.bubble_radius.value_or(10.0) + 1.0;
    for (int32_t q = 0; q < b.num_questions; ++q) {
      const double x0 = At(b.origin, 0) + q * At(b.question_step, 0);
      const double y = At(b.origin, 1) + q * At(b.question_step, 1);
      const auto fila = filaResp.find(Round(y));
      if (fila == filaResp.end()) continue;
      const auto actual = filas.find(fila->second);
      if (actual != filas.end() && !(x0 > actual->second.x0)) continue;
      if (!b.options.empty()) At(b.option_step, 0);  // a question with options needs an option step
      filas.insert_or_assign(fila->second, Fila{&b, rr, x0, y});
    }
  }
  if (filas.empty()) return;

  const std::vector<double>& marcas = p.row_marks;
  const size_t n = marcas.size();
  const double sp = n > 1 ? std::fabs(marcas[n - 1] - marcas[0]) / static_cast<double>(n - 1) : 40.0;
  const double escala = (escalaX + escalaY) * 0.5;

  // Option xs lie on the question's y: the option step's y is not applied here.
  auto xsDe = [](const Fila& f) {
    std::vector<double> xs;
    xs.reserve(f.bloque->options.size());
    for (size_t k = 0; k < f.bloque->options.size(); ++k)
      xs.push_back(f.x0 + static_cast<double>(k) * At(f.bloque->option_step, 0));
    return xs;
  };

  struct Medida {
    int32_t j;
    std::vector<double> xs;
    std::optional<double> aro;
  };
  std::vector<Medida> medidas;
  medidas.reserve(filas.size());
  for (const auto& [j, f] : filas) {
    Medida m{j, xsDe(f), std::nullopt};
    std::vector<Point> puntos;
    puntos.reserve(m.xs.size());
    for (double x : m.xs) puntos.push_back(MapP(x, f.y));
    const ResultadoBusqueda rb = BusquedaLocal(puntos, escala * f.rr, Round(sp * 0.4 * escalaY), 2);
    if (rb.Puntaje >= 22.0) m.aro = rb.Dy;
    medidas.push_back(std::move(m));
  }

  // A row's ring anchor is the median over itself and two rows to either side, so a row whose
  // own search failed still follows its neighbours.
  const size_t m = medidas.size();
  for (size_t i = 0; i < m; ++i) {
    std::vector<double> vals;
    for (size_t k = i >= 2 ? i - 2 : 0; k <= std::min(m - 1, i + 2); ++k)
      if (medidas[k].aro) vals.push_back(*medidas[k].aro);
    const int32_t j = medidas[i].j;
    if (vals.empty() || j < 0 || static_cast<size_t>(j) >= anclasResp.size()) continue;
    const std::vector<double>& xs = medidas[i].xs;
    const double xUltima = At(xs, static_cast<long long>(xs.size()) - 1);
    anclasResp[static_cast<size_t>(j)].push_back({xUltima, Mediana(vals)});
  }
}

}  // namespace omr
