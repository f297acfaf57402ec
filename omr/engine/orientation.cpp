// Turning the sheet upright: two candidate turns, each scored by how dark the image is
// where the template expects printing.
#include <algorithm>
#include <vector>

#include "omr/engine/OmrReader.h"

namespace omr {

ResultadoOrientacion OmrReader::Orientar(const Plantilla& p) {
  // The aspects leave two turns half a circle apart; a square page or image counts as not wider.
  const bool mismoAspecto = (p.page_width > p.page_height) == (W > H);
  const int32_t candidatos[2] = {mismoAspecto ? 0 : 90, mismoAspecto ? 180 : 270};
  const Imagen base = imagen;

  bool tomado = false;
  double best = 0;
  int32_t giro = 0;
  Imagen imgBest = base;
  MapaEsquinas cornersBest;
  double exBest = escalaX, eyBest = escalaY;
  for (int32_t angulo : candidatos) {
    FijarImagen(angulo == 0 ? base : base.Girar(angulo));
    Esquinas(p);
    const double s = PuntajeOrientacion(p);
    if (!tomado || s > best) {
      tomado = true;
      best = s;
      giro = angulo;
      imgBest = imagen;
      cornersBest = corners;
      exBest = escalaX;
      eyBest = escalaY;
    }
    if (s >= 0.6) break;
  }

  FijarImagen(imgBest);
  corners = std::move(cornersBest);
  escalaX = exBest;
  escalaY = eyBest;
  imagenBase = base;
  return {giro, best >= 0.6, best};
}

double OmrReader::PuntajeOrientacion(const Plantilla& p) const {
  if (p.orientacion) {
    const Plantilla::Orientacion& o = *p.orientacion;
    const Point q = MapP(o.x, o.y);
    // The box less 2 template units on every side, so that a slightly shifted box still fills it.
    const int32_t hw = std::max(1, Round(((o.w.value_or(10) - 4) * 0.5) * escalaX));
    const int32_t hh = std::max(1, Round(((o.h.value_or(16) - 4) * 0.5) * escalaY));
    return FraccionOscura(Round(q.x), Round(q.y), hw, hh);
  }

  std::vector<double> marks = p.row_marks;
  marks.insert(marks.end(), p.header_row_marks.begin(), p.header_row_marks.end());
  const int64_t n = static_cast<int64_t>(marks.size());
  if (n == 0) return 1.0;
  const int64_t step = std::max(1, Floor(static_cast<double>(n) / 30.0));
  const double mx = p.mark_x.value_or(20);
  const int32_t hw = std::max(1, Round((p.mark_w.value_or(14) * 0.3) * escalaX));
  const int32_t hh = std::max(1, Round((p.mark_h.value_or(6) * 0.3) * escalaY));

  int64_t tried = 0, found = 0;
  for (int64_t i = 0; i < n; i += step) {
    const Point c = MapP(mx, marks[static_cast<size_t>(i)]);
    // Five windows stacked half a height apart catch a mark a little above or below its place.
    double f = 0;
    for (int64_t k = -2; k <= 2; ++k)
      f = Max(f, FraccionOscura(Round(c.x), Round(static_cast<double>(k * hh) + c.y), hw, hh));
    ++tried;
    if (f >= 0.5) ++found;
  }
  return tried == 0 ? 0 : static_cast<double>(found) / static_cast<double>(tried);
}

double OmrReader::FraccionOscura(int32_t cx, int32_t cy, int32_t hw, int32_t hh) const {
  // Only the part of the window inside the image is scanned.
  const int64_t xa = std::max<int64_t>(0, int64_t{cx} - hw), xb = std::min<int64_t>(int64_t{W} - 1, int64_t{cx} + hw);
  const int64_t ya = std::max<int64_t>(0, int64_t{cy} - hh), yb = std::min<int64_t>(int64_t{H} - 1, int64_t{cy} + hh);
  int64_t dentro = 0, oscuros = 0;
  for (int64_t y = ya; y <= yb; ++y)
    for (int64_t x = xa; x <= xb; ++x) {
      ++dentro;
      if (GrayAt(static_cast<int32_t>(x), static_cast<int32_t>(y)) < 110) ++oscuros;
    }
  return dentro == 0 ? 0 : static_cast<double>(oscuros) / static_cast<double>(dentro);
}

}  // namespace omr
