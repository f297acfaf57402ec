/*
 * Applies geometric and colour defects to a painted sheet and keeps its truth points on the pixels
 * they belong to. A geometric transform needs two maps that are inverses of each other: one takes
 * a new pixel back to its source for resampling, the other takes the truth points forward. If only
 * one of them is changed, the truth slides off the image. Colour changes, blur and noise work
 * pixel by pixel and leave the points where they are. FotoAlAzar draws a set of defects from a
 * seed and Fotografiar chains the transforms that apply them.
 */
#include "tests/support/Foto.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "omr/json/Failure.h"
#include "tests/support/Azar.h"

namespace omr::pintor {

namespace {

// Channel 0 is red, 1 green and 2 blue: for 0x102030 and c = 1 the shift is 8 and the result 0x20.
int32_t Canal(int32_t p, int32_t c) { return (p >> (16 - 8 * c)) & 0xFF; }
// Rounds and clamps before packing, so that noise cannot spill into a neighbouring channel: 255.6,
// -3, 10 becomes 0xFF000A.
int32_t Empacar(const double v[3]) {
  int32_t p = 0;
  for (int32_t c = 0; c < 3; ++c) p = (p << 8) | static_cast<int32_t>(std::clamp(std::lround(v[c]), 0L, 255L));
  return p;
}

// Copies the whole sheet, swaps in the new image and sends the registration marks and bubble
// centres through `mover`. The remaining fields, such as the marked labels and giro, are carried
// over unchanged.
template <typename F>
Hoja MoverVerdad(const Hoja& h, Imagen img, F&& mover) {
  Hoja r = h;
  r.imagen = std::move(img);
  for (auto& p : r.registro) p = mover(p);
  for (auto& q : r.preguntas)
    for (auto& c : q.centros) c = mover(c);
  return r;
}

// Bilinear sample at the point (x, y), pixel centres on whole coordinates; outside is `fondo`.
void Muestra(const Imagen& img, double x, double y, uint32_t fondo, double out[3]) {
  // Written as a negation because comparisons with NaN are false. It also keeps the conversions to
  // int64_t below within range.
  if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) {  // NaN, or far off the image
    for (int32_t c = 0; c < 3; ++c) out[c] = Canal(static_cast<int32_t>(fondo), c);
    return;
  }
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  const int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
  for (int32_t c = 0; c < 3; ++c) out[c] = 0;
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 2; ++i) {
      // The four weights add up to 1. At x = 2.25, y = 5, columns 2 and 3 weigh 0.75 and 0.25, and
      // row 6 weighs nothing.
      const double w = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
      if (w == 0) continue;
      const int64_t px = x0 + i, py = y0 + j;
      // Each neighbour is tested on its own, so a sample at the border blends with the background
      // instead of being cut off.
      const bool dentro = px >= 0 && py >= 0 && px < img.W() && py < img.H();
      const int32_t v = dentro ? img.At(static_cast<int32_t>(px), static_cast<int32_t>(py)) : static_cast<int32_t>(fondo);
      for (int32_t c = 0; c < 3; ++c) out[c] += w * Canal(v, c);
    }
}

// New image of w x h whose pixel (x, y) samples the old one at origen(x, y).
template <typename F>
Imagen Remuestrear(const Imagen& img, int32_t w, int32_t h, uint32_t fondo, F&& origen) {
  Imagen r(w, h);
  int32_t* px = r.PixelesMut();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Going back from each new pixel to its source fills the whole image; pushing old pixels
      // forward could leave holes.
      const Point s = origen(x, y);
      double v[3];
      Muestra(img, s.x, s.y, fondo, v);
      px[static_cast<size_t>(y) * w + x] = Empacar(v);
    }
  return r;
}

// Hands f the three channels as doubles to change in place, and rounds them only once, when
// packing. Pixels are visited row by row, an order on which the repeatable noise of Ruido depends.
template <typename F>
Imagen PorPixel(const Imagen& img, F&& f) {
  Imagen r(img.W(), img.H());
  int32_t* px = r.PixelesMut();
  for (int32_t y = 0; y < img.H(); ++y)
    for (int32_t x = 0; x < img.W(); ++x) {
      const int32_t p = img.At(x, y);
      double v[3] = {double(Canal(p, 0)), double(Canal(p, 1)), double(Canal(p, 2))};
      f(x, y, v);
      px[static_cast<size_t>(y) * img.W() + x] = Empacar(v);
    }
  return r;
}

using Matriz = std::array<double, 9>;

// The division by w is what makes far parts shrink. Where w is 0 the result is infinite or NaN,
// and Muestra then paints background.
Point Aplicar(const Matriz& m, Point p) {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

// The homography that sends de[i] to a[i], by Gaussian elimination of the 8 x 8 system.
Matriz Homografia(const std::array<Point, 4>& de, const std::array<Point, 4>& a) {
  // With h[8] fixed at 1 there are eight unknowns. Each pair of points gives two rows, one for u
  // and one for v, with the right-hand side in column 8.
  double m[8][9] = {};
  for (int32_t i = 0; i < 4; ++i) {
    const double x = de[i].x, y = de[i].y, u = a[i].x, v = a[i].y;
    const double f1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    const double f2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    std::copy(f1, f1 + 9, m[2 * i]);
    std::copy(f2, f2 + 9, m[2 * i + 1]);
  }
  for (int32_t c = 0; c < 8; ++c) {
    int32_t piv = c;
    // Taking the largest pivot is necessary, not just more exact: a source corner at (0, 0) leaves
    // a zero in the first diagonal cell.
    for (int32_t r = c + 1; r < 8; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
    if (std::fabs(m[piv][c]) < 1e-12) Fail(FailureKind::Argument, "The perspective corners are degenerate.");
    std::swap(m[c], m[piv]);
    // The column is cleared above the pivot as well as below, so each unknown can be read off its
    // own row without back substitution.
    for (int32_t r = 0; r < 8; ++r) {
      if (r == c) continue;
      const double k = m[r][c] / m[c][c];
      for (int32_t j = c; j < 9; ++j) m[r][j] -= k * m[c][j];
    }
  }
  Matriz h{};
  for (int32_t i = 0; i < 8; ++i) h[i] = m[i][8] / m[i][i];
  h[8] = 1;
  return h;
}

// The cofactors divided by the determinant. The last element need not come out as 1, because
// Aplicar divides any common scale away.
Matriz Inversa(const Matriz& m) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-300) Fail(FailureKind::Argument, "The perspective cannot be inverted.");
  return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
          B / det, (a * i - c * g) / det,  -(a * f - c * d) / det,
          C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

}  // namespace

Hoja Rotar(const Hoja& h, double grados, uint32_t fondo) {
  const double t = grados * std::numbers::pi / 180, co = std::cos(t), si = std::sin(t);
  // Pixel centres lie on whole coordinates, so a width of 4 has its centre at 1.5 and a width of 5
  // at 2.
  const double cx = (h.imagen.W() - 1) * 0.5, cy = (h.imagen.H() - 1) * 0.5;
  auto img = Remuestrear(h.imagen, h.imagen.W(), h.imagen.H(), fondo, [&](int32_t x, int32_t y) {
    const double dx = x - cx, dy = y - cy;
    // The backward turn. At 90 degrees a new pixel 10 to the right of the centre samples the old
    // one 10 above it, and the forward map below sends that old point to the right.
    return Point{cx + co * dx + si * dy, cy - si * dx + co * dy};
  });
  return MoverVerdad(h, std::move(img), [&](Point p) {
    const double dx = p.x - cx, dy = p.y - cy;
    return Point{cx + co * dx - si * dy, cy + si * dx + co * dy};
  });
}

Hoja Perspectiva(const Hoja& h, const std::array<Point, 4>& destino, uint32_t fondo) {
  const double w = h.imagen.W() - 1, hh = h.imagen.H() - 1;
  // `destino` must follow the same corner order: top left, top right, bottom right, bottom left.
  // `ida` moves the truth and its inverse finds the source of each pixel.
  const Matriz ida = Homografia({Point{0, 0}, Point{w, 0}, Point{w, hh}, Point{0, hh}}, destino);
  const Matriz vuelta = Inversa(ida);
  auto img = Remuestrear(h.imagen, h.imagen.W(), h.imagen.H(), fondo,
                         [&](int32_t x, int32_t y) { return Aplicar(vuelta, Point{double(x), double(y)}); });
  return MoverVerdad(h, std::move(img), [&](Point p) { return Aplicar(ida, p); });
}

Hoja Trapecio(const Hoja& h, double k, uint32_t fondo) {
  const double w = h.imagen.W() - 1, hh = h.imagen.H() - 1;
  // At most one of the two is non-zero. With w = 1000 and k = 0.1, the top corners move in by 50
  // each and the top edge spans 900.
  const double arriba = std::max(0.0, k) * w * 0.5, abajo = std::max(0.0, -k) * w * 0.5;
  return Perspectiva(h, {Point{arriba, 0}, Point{w - arriba, 0}, Point{w - abajo, hh}, Point{abajo, hh}}, fondo);
}

Hoja Escalar(const Hoja& h, double f) {
  const double w = std::round(h.imagen.W() * f), hh = std::round(h.imagen.H() * f);
  // Also turns away a NaN factor, and the upper limit keeps the conversions to int32_t valid.
  if (!(w >= 1 && hh >= 1 && w <= 20000 && hh <= 20000)) Fail(FailureKind::Argument, "Scaled size out of range.");
  // The blur widens as the factor falls: sigma is 0.6 for f = 0.5. It moves no points, so the
  // truth can still be taken from h.
  const Hoja base = f < 1 ? Desenfocar(h, 0.3 / f) : h;  // smoothed first, so shrinking does not alias
  const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(hh);
  // Taken from the rounded size rather than from f, so that the image and its points share the
  // scale really used: 1001 pixels halved become 501, a scale of about 0.5005.
  const double kx = W / double(h.imagen.W()), ky = H / double(h.imagen.H());
  auto img = Remuestrear(base.imagen, W, H, kPapel,
                         [&](int32_t x, int32_t y) {
                           // The half pixels align the image edges rather than the first pixel
                           // centres. At half size new pixel 0 samples 0.5, between old pixels 0
                           // and 1. When enlarging, the clamp keeps the border from mixing with
                           // the background.
                           const double sx = std::clamp((x + 0.5) / kx - 0.5, 0.0, h.imagen.W() - 1.0);
                           const double sy = std::clamp((y + 0.5) / ky - 0.5, 0.0, h.imagen.H() - 1.0);
                           return Point{sx, sy};
                         });
  return MoverVerdad(h, std::move(img), [&](Point p) { return Point{(p.x + 0.5) * kx - 0.5, (p.y + 0.5) * ky - 0.5}; });
}

Hoja Girar(const Hoja& h, int32_t grados) {
  const int32_t g = ((grados % 360) + 360) % 360;
  const double W = h.imagen.W(), H = h.imagen.H();
  Hoja r = MoverVerdad(h, h.imagen.Girar(g), [&](Point p) {
    switch (g) {
      // Counter-clockwise: the old top right corner (W - 1, 0) lands on (0, 0), and the new image
      // is H wide.
      case 90: return Point{p.y, W - 1 - p.x};
      case 180: return Point{W - 1 - p.x, H - 1 - p.y};
      case 270: return Point{H - 1 - p.y, p.x};
      default: return p;
    }
  });
  r.giro = (h.giro + g) % 360;
  return r;
}

Hoja Desenfocar(const Hoja& h, double sigma) {
  if (!(sigma > 0)) return h;
  if (sigma > 100) Fail(FailureKind::Argument, "Blur too wide.");
  // Three deviations to each side hold nearly all of the weight: sigma 1.2 gives a radius of 4 and
  // 9 weights.
  const int32_t rad = static_cast<int32_t>(std::ceil(3 * sigma));
  std::vector<double> k(2 * rad + 1);
  double suma = 0;
  for (int32_t i = -rad; i <= rad; ++i) suma += k[i + rad] = std::exp(-(i * i) / (2 * sigma * sigma));
  // Weights that add up to 1 keep a flat area at its own level.
  for (auto& v : k) v /= suma;

  const int32_t W = h.imagen.W(), H = h.imagen.H();
  // The planes stay in float so that nothing is rounded to whole levels between the two passes.
  std::vector<float> a(static_cast<size_t>(W) * H * 3), b(a.size());
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      for (int32_t c = 0; c < 3; ++c) a[(static_cast<size_t>(y) * W + x) * 3 + c] = static_cast<float>(Canal(h.imagen.At(x, y), c));
  auto pasada = [&](const std::vector<float>& de, std::vector<float>& a2, bool horizontal) {
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          double s = 0;
          for (int32_t i = -rad; i <= rad; ++i) {
            // Past the border the edge pixel is repeated, so no background colour bleeds in.
            const int32_t xx = horizontal ? std::clamp(x + i, 0, W - 1) : x;
            const int32_t yy = horizontal ? y : std::clamp(y + i, 0, H - 1);
            s += k[i + rad] * de[(static_cast<size_t>(yy) * W + xx) * 3 + c];
          }
          a2[(static_cast<size_t>(y) * W + x) * 3 + c] = static_cast<float>(s);
        }
  };
  // The second pass writes back into `a`, which is the buffer that the packing below reads.
  pasada(a, b, true);
  pasada(b, a, false);
  auto img = PorPixel(h.imagen, [&](int32_t x, int32_t y, double v[3]) {
    for (int32_t c = 0; c < 3; ++c) v[c] = a[(static_cast<size_t>(y) * W + x) * 3 + c];
  });
  return MoverVerdad(h, std::move(img), [](Point p) { return p; });
}

Hoja Ruido(const Hoja& h, double sigma, uint64_t semilla) {
  Azar azar(semilla);
  auto img = PorPixel(h.imagen, [&](int32_t, int32_t, double v[3]) {
    for (int32_t c = 0; c < 3; ++c) v[c] += sigma * azar.Normal();
  });
  return MoverVerdad(h, std::move(img), [](Point p) { return p; });
}

Hoja Iluminacion(const Hoja& h, double fuerza, double grados) {
  const double t = grados * std::numbers::pi / 180, ux = std::cos(t), uy = std::sin(t);
  const double W = h.imagen.W() - 1, H = h.imagen.H() - 1;
  // Starting from 0 is right because the corner (0, 0) projects to 0. The extremes over the
  // rectangle always fall on corners.
  double lo = 0, hi = 0;
  for (Point c : {Point{0, 0}, Point{W, 0}, Point{0, H}, Point{W, H}}) {
    lo = std::min(lo, c.x * ux + c.y * uy);
    hi = std::max(hi, c.x * ux + c.y * uy);
  }
  // A single pixel has no extent along the light, and dividing by 1 then leaves it at full
  // brightness.
  const double span = hi > lo ? hi - lo : 1;
  auto img = PorPixel(h.imagen, [&](int32_t x, int32_t y, double v[3]) {
    // Across a distance of 100 with fuerza 0.25, the point halfway is multiplied by 0.875.
    const double f = 1 - fuerza * ((x * ux + y * uy - lo) / span);
    for (int32_t c = 0; c < 3; ++c) v[c] *= f;
  });
  return MoverVerdad(h, std::move(img), [](Point p) { return p; });
}

Imagen Lisa(int32_t w, int32_t h, uint32_t color) {
  Imagen img(w, h);
  std::fill(img.PixelesMut(), img.PixelesMut() + size_t(w) * size_t(h), static_cast<int32_t>(color));
  return img;
}

Hoja Tenir(const Hoja& h, uint32_t tinte) {
  const int32_t t = static_cast<int32_t>(tinte);
  auto img = PorPixel(h.imagen, [&](int32_t, int32_t, double v[3]) {
    // A grey of 128 under a tint of 200 becomes 100.
    for (int32_t c = 0; c < 3; ++c) v[c] = v[c] * Canal(t, c) / 255.0;
  });
  return MoverVerdad(h, std::move(img), [](Point p) { return p; });
}

// All fields draw from one generator, so adding, removing or moving a draw changes the later ones
// for the same seed. The draws are made whatever the intensity, which only scales their effect.
Foto FotoAlAzar(uint64_t semilla, double i) {
  Azar a(semilla);
  Foto f;
  // At intensity 1 red loses up to 8 levels, green 16 and blue 32, which leaves the paper white or
  // yellowish.
  const auto canal = [&](double hasta) { return static_cast<uint32_t>(std::lround(255 - i * a.Entre(0, hasta))); };
  f.tinte = (canal(8) << 16) | (canal(16) << 8) | canal(32);
  f.luz = i * a.Entre(0, 0.25);
  f.luzGrados = a.Entre(0, 360);
  f.trapecio = i * a.Entre(-0.01, 0.01);  // beyond ~1.3% the row marks leave the orientation windows
  f.rotacion = i * a.Entre(-2, 2);
  f.escala = 1 + i * a.Entre(-0.2, 0.1);
  f.desenfoque = i * a.Entre(0.3, 1.2);
  f.ruido = i * a.Entre(2, 6);
  f.semilla = a.Siguiente();
  return f;
}

// Defects at their neutral value are skipped, which spares a needless resampling. The tint comes
// first and is also the background of the keystone and the rotation, so uncovered corners match
// the paper. Noise comes last, since scaling or blurring after it would smooth it away.
Hoja Fotografiar(const Hoja& h, const Foto& f) {
  Hoja r = h;
  if (f.tinte != kPapel) r = Tenir(r, f.tinte);
  if (f.luz != 0) r = Iluminacion(r, f.luz, f.luzGrados);
  if (f.trapecio != 0) r = Trapecio(r, f.trapecio, f.tinte);
  if (f.rotacion != 0) r = Rotar(r, f.rotacion, f.tinte);
  if (f.escala != 1) r = Escalar(r, f.escala);
  if (f.desenfoque > 0) r = Desenfocar(r, f.desenfoque);
  if (f.ruido > 0) r = Ruido(r, f.ruido, f.semilla);
  return r;
}

}  // namespace omr::pintor
