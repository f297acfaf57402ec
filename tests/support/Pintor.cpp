/*
 * Renders a template and a set of pencil marks into an RGB page, and records the matching truth in
 * the same pass. PintarHoja checks the sizes, then lays down registration marks, row marks,
 * orientation mark, code line and bubbles on one shared canvas, which becomes the image at the
 * end. Drawing happens in template units, and the canvas holds the scale to pixels, so shapes and
 * recorded centres come from the same coordinates. The mark table must be filled beforehand, by
 * hand or by MarcarAlAzar. Bubble drawing and the recorded labels both depend on ConLapiz, which
 * keeps picture and truth in step.
 */
#include "tests/support/Pintor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "omr/json/Failure.h"
#include "tests/support/Azar.h"

namespace omr::pintor {

namespace {

constexpr uint32_t kTinta = 0x141414;      // black print: marks, bars, box
constexpr uint32_t kAroRojo = 0xF03C3C;    // red print that the red channel drops
constexpr uint32_t kAroGris = 0x5A5A5A;    // rings of sheets read in another channel
constexpr int64_t kTopeBurbujas = 200000;  // keeps a hostile template from painting forever

// Levels outside 0..255 are clamped first, so a channel cannot spill into its neighbour; 50 gives
// 0x323232.
uint32_t Gris(int32_t nivel) {
  const uint32_t n = static_cast<uint32_t>(std::clamp(nivel, 0, 255));
  return (n << 16) | (n << 8) | n;
}

// A coordinate missing from a template vector counts as 0, so a short step vector means no
// movement on that axis.
double En(const std::vector<double>& v, size_t i) { return i < v.size() ? v[i] : 0.0; }

// Paper in template units, painted by 4 x 4 supersampling; inks multiply like printed ink.
class Lienzo {
 public:
  // sx and sy are pixels per template unit. The page starts as white paper, and the size is
  // widened before multiplying so that it is not computed in 32 bits.
  Lienzo(int32_t w, int32_t h, double sx, double sy)
      : w_(w), h_(h), sx_(sx), sy_(sy), rgb_(static_cast<size_t>(w) * h * 3, 255) {}

  // Template unit 0 is the page's edge, while pixel 0 is a pixel's centre half a pixel further in,
  // hence the 0.5. At scale 2, template x = 10 lands on pixel 19.5.
  Point APixel(Point t) const { return {t.x * sx_ - 0.5, t.y * sy_ - 0.5}; }
  double Escala() const { return std::min(sx_, sy_); }

  // Paints the shape `dentro` (a test on template units) over its template box.
  template <typename F>
  void Pintar(double x0, double y0, double x1, double y1, uint32_t tinta, F&& dentro) {
    // A NaN or infinite bound must stop here, because it could reach the integer casts below.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    // The box in whole pixels, cut to the page (clamped as doubles: no overflow on the cast).
    const auto desde = [](double v, int32_t n) { return static_cast<int64_t>(std::clamp(std::floor(v) - 1, 0.0, double(n))); };
    // The lower limit of -1 and the other lambda's upper limit of n make a box wholly off the page
    // give an empty range. A box ending at pixel -5.5 gives -1, below any start index.
    const auto hasta = [](double v, int32_t n) { return static_cast<int64_t>(std::clamp(std::ceil(v) + 1, -1.0, n - 1.0)); };
    const int64_t i0 = desde(x0 * sx_ - 0.5, w_), i1 = hasta(x1 * sx_ - 0.5, w_);
    const int64_t j0 = desde(y0 * sy_ - 0.5, h_), j1 = hasta(y1 * sy_ - 0.5, h_);
    const double ink[3] = {((tinta >> 16) & 0xFF) / 255.0, ((tinta >> 8) & 0xFF) / 255.0, (tinta & 0xFF) / 255.0};
    for (int64_t j = j0; j <= j1; ++j) {
      for (int64_t i = i0; i <= i1; ++i) {
        // Counts how many of the pixel's 16 sample points fall inside the shape.
        int32_t n = 0;
        for (int32_t b = 0; b < 4; ++b)
          for (int32_t a = 0; a < 4; ++a) {
            const double tx = (static_cast<double>(i) + (a + 0.5) * 0.25) / sx_;
            const double ty = (static_cast<double>(j) + (b + 0.5) * 0.25) / sy_;
            n += dentro(tx, ty) ? 1 : 0;
          }
        if (n == 0) continue;
        const double cob = n / 16.0;
        uint8_t* px = &rgb_[(static_cast<size_t>(j) * w_ + static_cast<size_t>(i)) * 3];
        // Coverage blends between leaving the pixel alone and multiplying it by the ink, so
        // overlapping layers darken each other. White under a full layer of 225 becomes 225, and a
        // second full layer of 153 makes it 225 * 153 / 255 = 135.
        for (int32_t c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::lround(px[c] * (1.0 - cob + cob * ink[c])));
      }
    }
  }

  void Rect(double cx, double cy, double w, double h, uint32_t tinta) {
    const double x0 = cx - w * 0.5, x1 = cx + w * 0.5, y0 = cy - h * 0.5, y1 = cy + h * 0.5;
    // Left and top edges count as inside, right and bottom do not, so two rectangles sharing an
    // edge never both claim a sample.
    Pintar(x0, y0, x1, y1, tinta, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
  }
  // Radii in template units; an annulus when dentro > 0.
  void Disco(double cx, double cy, double r, double dentro, uint32_t tinta) {
    Pintar(cx - r, cy - r, cx + r, cy + r, tinta, [&](double x, double y) {
      const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      return d2 <= r * r && d2 >= dentro * dentro;
    });
  }

  Imagen AImagen() const {
    Imagen img(w_, h_);
    int32_t* px = img.PixelesMut();
    for (size_t i = 0, n = static_cast<size_t>(w_) * h_; i < n; ++i)
      px[i] = (rgb_[i * 3] << 16) | (rgb_[i * 3 + 1] << 8) | rgb_[i * 3 + 2];
    return img;
  }

 private:
  int32_t w_, h_;
  double sx_, sy_;
  std::vector<uint8_t> rgb_;
};

// Height c of the chord below which (y > c, y downward) a unit disc holds the fraction f.
double CuerdaParaFraccion(double f) {
  // Bisection, since the area formula has no simple inverse. Half the area gives c near 0, a cut
  // through the centre; 1 gives about -1 (the whole disc) and 0 gives about 1 (nothing).
  f = std::clamp(f, 0.0, 1.0);
  double lo = -1, hi = 1;  // the area below c falls as c grows
  for (int32_t i = 0; i < 60; ++i) {
    const double c = (lo + hi) * 0.5;
    const double area = (std::acos(c) - c * std::sqrt(1 - c * c)) / std::numbers::pi;
    (area > f ? lo : hi) = c;
  }
  return (lo + hi) * 0.5;
}

double DistSegmento(double x, double y, Point a, Point b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  // The projection is clamped to the segment, which rounds the stroke's ends. The endpoints must
  // differ, because the squared length is the divisor.
  const double t = std::clamp(((x - a.x) * vx + (y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(x - (a.x + t * vx), y - (a.y + t * vy));
}

// Called once per pencilled bubble, with k the option being drawn and c its centre. Only an erased
// mark looks at k, to tell the filled bubble from the residue; a double mark is simply two calls.
void Lapiz(Lienzo& l, const Marca& m, int32_t k, Point c, double br) {
  switch (m.tipo) {
    case Marca::Tipo::Nada: return;
    case Marca::Tipo::Llena:
    case Marca::Tipo::Dos: l.Disco(c.x, c.y, br, 0, Gris(m.nivel)); return;
    case Marca::Tipo::Parcial: {
      // The disc's lower part starts at this height, as y grows downward. With a fraction of 0.5
      // the cut passes through the centre.
      const double corte = c.y + CuerdaParaFraccion(m.fraccion) * br;
      l.Pintar(c.x - br, corte, c.x + br, c.y + br, Gris(m.nivel), [&](double x, double y) {
        return y >= corte && (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= br * br;
      });
      return;
    }
    case Marca::Tipo::Palomita: {
      const Point p[3] = {{c.x - 0.6 * br, c.y + 0.05 * br}, {c.x - 0.15 * br, c.y + 0.5 * br}, {c.x + 0.7 * br, c.y - 0.6 * br}};
      const double g = 0.16 * br;
      l.Pintar(c.x - br, c.y - br, c.x + br, c.y + br, Gris(m.nivel), [&](double x, double y) {
        return std::min(DistSegmento(x, y, p[0], p[1]), DistSegmento(x, y, p[1], p[2])) <= g;
      });
      return;
    }
    case Marca::Tipo::Borron: {
      if (k == m.opcion) {
        l.Disco(c.x, c.y, br, 0, Gris(m.nivel));
        return;
      }
      // What the eraser leaves: diagonal streaks of graphite on a grayed disc.
      l.Disco(c.x, c.y, br, 0, Gris(kBorronClaro));
      const double periodo = 0.4 * br;
      // This layer multiplies the grayed disc already painted, so its level is divided by that
      // gray: 135 * 255 / 225 = 153, which lands on 135 in the streaks. It must follow the disc
      // and use the same radius.
      l.Pintar(c.x - br, c.y - br, c.x + br, c.y + br, Gris(kBorronOscuro * 255 / kBorronClaro), [&](double x, double y) {
        // Points with equal x + y share a value, which makes the streaks diagonal. Subtracting the
        // floor keeps the phase in 0..1 on the negative side too.
        const double f = (x - c.x + y - c.y) / periodo;
        return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= br * br && f - std::floor(f) < kBorronVetas;
      });
      return;
    }
  }
}

// The options of a question that carry pencil, and the erased one.
std::vector<int32_t> ConLapiz(const Marca& m, int32_t n) {
  // Out-of-range options and repeats are dropped, so an unused -1 is harmless and a double mark
  // naming one option twice yields one bubble.
  std::vector<int32_t> r;
  auto poner = [&](int32_t k) {
    if (k >= 0 && k < n && std::find(r.begin(), r.end(), k) == r.end()) r.push_back(k);
  };
  switch (m.tipo) {
    case Marca::Tipo::Nada: break;
    case Marca::Tipo::Dos: poner(m.opcion); poner(m.otra); break;
    case Marca::Tipo::Borron: poner(m.opcion); poner(m.otra); break;
    default: poner(m.opcion); break;
  }
  // Template order here is what puts the truth's labels in option order.
  std::sort(r.begin(), r.end());
  return r;
}

void PintarCodigo(Lienzo& l, const Plantilla& p, int32_t id, bool crcErroneo) {
  // The first two registration entries are taken as the tl and tr marks. Without both, no code is
  // drawn, though the caller still records the identifier.
  if (p.registration.size() < 2 || p.registration[0].size() < 2 || p.registration[1].size() < 2) return;
  const Point tl{p.registration[0][0], p.registration[0][1]}, tr{p.registration[1][0], p.registration[1][1]};
  const double d = std::hypot(tr.x - tl.x, tr.y - tl.y);
  if (!(d > 0)) return;
  // u runs along the line between the marks and n across it, so the code follows a tilted pair of
  // marks.
  const Point u{(tr.x - tl.x) / d, (tr.y - tl.y) / d}, n{-u.y, u.x};
  const double e = p.reg_size.value_or(20) / 20;
  // The layout is anchored to the tr mark. With 20-unit marks 500 apart, e is 1, the start bar
  // begins 122 from tl and the first cell is centred at 159.
  const double origen = d - kCodigoCentroTr * e;  // the start bar's left edge, from tl
  // A bar from a to b code units, 10 units across the line.
  auto barra = [&](double a, double b) {
    const double t0 = origen + a * e, t1 = origen + b * e, h = 5 * e;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // Pintar needs an upright box, so this takes the extremes of the bar's four, possibly tilted,
    // corners. The test below projects each sample back onto u and n to keep the true shape.
    for (double t : {t0, t1})
      for (double s : {-h, h}) {
        const double x = tl.x + t * u.x + s * n.x, y = tl.y + t * u.y + s * n.y;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    l.Pintar(x0, y0, x1, y1, kTinta, [&](double x, double y) {
      const double t = (x - tl.x) * u.x + (y - tl.y) * u.y, s = (x - tl.x) * n.x + (y - tl.y) * n.y;
      return t >= t0 && t < t1 && s >= -h && s < h;
    });
  };
  barra(kCodigoInicioBarra, kCodigoFinBarra);
  const auto bits = BitsCodigo(id, crcErroneo);
  for (size_t k = 0; k < bits.size(); ++k) {
    // A zero bit is left as bare paper. Identifier 0 has a zero check too, so it shows just the
    // start and anchor bars.
    if (!bits[k]) continue;
    const double c = kCodigoPrimeraCelda + kCodigoPaso * static_cast<double>(k);
    barra(c - kCodigoAnchoCelda * 0.5, c + kCodigoAnchoCelda * 0.5);
  }
  barra(kCodigoInicioAncla, kCodigoFinAncla);
}

}  // namespace

// Null when there is no such question. The pointer refers into `preguntas`, so it lasts only while
// that vector is neither changed nor destroyed.
const VerdadPregunta* Hoja::Pregunta(int32_t bloque, int32_t pregunta) const {
  for (const auto& v : preguntas)
    if (v.bloque == bloque && v.pregunta == pregunta) return &v;
  return nullptr;
}

std::vector<int32_t> Crc6(const std::vector<int32_t>& bits) {
  int32_t reg = 0;
  for (int32_t b : bits) {
    // The incoming bit is combined with the register's top bit before the shift; the 3 below is
    // the generator's x + 1, its x^6 having left through the mask. For identifier 1, fifteen zeros
    // keep the register at 0 and the last bit makes it 3, so the check is 000011.
    const int32_t f = (b & 1) ^ ((reg >> 5) & 1);
    reg = (reg * 2) & 63;
    if (f) reg ^= 3;
  }
  std::vector<int32_t> r;
  for (int32_t i = 5; i >= 0; --i) r.push_back((reg >> i) & 1);
  return r;
}

std::vector<int32_t> BitsCodigo(int32_t id, bool crcErroneo) {
  if (id < 0 || id > 0xFFFF) Fail(FailureKind::Argument, "The code identifier must lie in 0..65535.");
  std::vector<int32_t> bits;
  for (int32_t i = 15; i >= 0; --i) bits.push_back((id >> i) & 1);
  const auto crc = Crc6(bits);
  bits.insert(bits.end(), crc.begin(), crc.end());
  // Just one check bit changes, so the identifier's bits stay intact and the check is certain to
  // disagree.
  if (crcErroneo) bits.back() ^= 1;
  return bits;
}

Hoja PintarHoja(const Plantilla& p, const OpcionesHoja& o) {
  // Written as negated comparisons so that NaN is refused as well.
  if (!(p.page_width > 0) || !(p.page_height > 0) || !std::isfinite(p.page_width) || !std::isfinite(p.page_height))
    Fail(FailureKind::Argument, "The template needs a positive, finite page size to be painted.");
  const int32_t W = o.ancho;
  const double altoAspecto = std::round(static_cast<double>(o.ancho) * p.page_height / p.page_width);
  // The height stays a double until its range is checked, so an extreme aspect ratio cannot
  // overflow the cast to H. A 210 x 297 page at 1240 wide gives 1753.7, rounded to 1754.
  const double altoPedido = o.alto > 0 ? o.alto : altoAspecto;
  if (W < 16 || W > 20000 || !(altoPedido >= 16 && altoPedido <= 20000))
    Fail(FailureKind::Argument, "The painted page must be 16 to 20000 pixels on each side.");
  const int32_t H = static_cast<int32_t>(altoPedido);
  // The axes scale separately, so an explicit height off the template's aspect stretches the sheet
  // and turns circles into ellipses.
  const double sx = W / p.page_width, sy = H / p.page_height;
  Lienzo l(W, H, sx, sy);

  int64_t burbujas = 0;
  // Summed in 64 bits, with a negative question count taken as none.
  for (const auto& b : p.blocks) burbujas += std::max(0, b.num_questions) * static_cast<int64_t>(b.options.size());
  if (burbujas > kTopeBurbujas) Fail(FailureKind::Argument, "The template has too many bubbles to paint.");

  Hoja hoja;
  const double g = p.reg_size.value_or(20);
  for (const auto& r : p.registration) {
    const Point c{En(r, 0), En(r, 1)};
    if (r.size() >= 2) l.Rect(c.x, c.y, g, g, kTinta);
    // Pushed even for an entry too short to draw, so that indices keep matching the template's
    // list.
    hoja.registro.push_back(l.APixel(c));
  }

  const double mw = p.mark_w.value_or(14), mh = p.mark_h.value_or(6);
  for (const auto* marcas : {&p.row_marks, &p.header_row_marks})
    for (double y : *marcas) {
      l.Rect(p.mark_x.value_or(20), y, mw, mh, kTinta);
      if (p.mark_x_right) l.Rect(*p.mark_x_right, y, mw, mh, kTinta);
    }

  if (p.orientacion) l.Rect(p.orientacion->x, p.orientacion->y, p.orientacion->w.value_or(10), p.orientacion->h.value_or(16), kTinta);
  if (o.codigo) PintarCodigo(l, p, *o.codigo, o.crcErroneo);
  hoja.codigo = o.codigo;
  hoja.crcErroneo = o.crcErroneo;

  const double br = p.bubble_radius.value_or(10);
  const uint32_t colorAro = p.dropout_channel == "red" ? kAroRojo : kAroGris;
  // At least 1.2 pixels and at least one template unit. At 0.5 pixels per unit it is 2.4 units; at
  // 2 pixels per unit it is 1 unit.
  const double trazo = std::max(1.2 / l.Escala(), 1.0);  // half the ring's stroke, template units
  for (size_t bi = 0; bi < p.blocks.size(); ++bi) {
    const auto& b = p.blocks[bi];
    // The block's own ring radius wins; otherwise answer blocks sit one unit outside the pencil
    // disc and other blocks use 11.
    const double aro = b.ring_r.value_or(EsBloqueRespuestas(b.name) ? br + 1 : 11);
    // A bubble wider than the page would cost a page of samples per option.
    if (!(std::fabs(aro) * l.Escala() <= std::max(W, H)) || !(std::fabs(br) * l.Escala() <= std::max(W, H)))
      Fail(FailureKind::Argument, "Bubbles larger than the page cannot be painted.");
    const int32_t nOpc = static_cast<int32_t>(b.options.size());
    for (int32_t q = 0; q < b.num_questions; ++q) {
      VerdadPregunta v;
      v.bloque = static_cast<int32_t>(bi);
      v.pregunta = q;
      // Added in 64 bits and capped, so a huge starting number cannot overflow.
      v.numero = static_cast<int32_t>(std::min<int64_t>(int64_t{b.question_start} + q, std::numeric_limits<int32_t>::max()));
      const Point qo{En(b.origin, 0) + q * En(b.question_step, 0), En(b.origin, 1) + q * En(b.question_step, 1)};
      const auto it = o.marcas.find({v.bloque, q});
      // A question absent from the table gets a default mark, which is untouched.
      const Marca m = it == o.marcas.end() ? Marca{} : it->second;
      const auto lapiz = ConLapiz(m, nOpc);
      for (int32_t k = 0; k < nOpc; ++k) {
        const Point c{qo.x + k * En(b.option_step, 0), qo.y + k * En(b.option_step, 1)};
        // The inner radius stops at 0 because Disco squares it, and a negative one would cut a
        // hole in the middle.
        l.Disco(c.x, c.y, aro + trazo, std::max(0.0, aro - trazo), colorAro);
        if (std::find(lapiz.begin(), lapiz.end(), k) != lapiz.end()) Lapiz(l, m, k, c, br);
        v.centros.push_back(l.APixel(c));
      }
      for (int32_t k : lapiz) {
        // The residue is kept apart from the marked labels, unless the same option is also the
        // filled one, which Lapiz paints as filled.
        if (m.tipo == Marca::Tipo::Borron && k == m.otra && k != m.opcion) v.borrada = b.options[k];
        else v.marcadas.push_back(b.options[k]);
      }
      using E = VerdadPregunta::Estado;
      // The order of tests matters: a residue alone leaves `marcadas` empty and counts as blank,
      // even though `borrada` is set.
      v.estado = v.marcadas.empty() ? E::Blanco : v.marcadas.size() == 2 ? E::Dos : v.borrada ? E::BorronMasUna : E::Una;
      hoja.preguntas.push_back(std::move(v));
    }
  }
  hoja.imagen = l.AImagen();
  return hoja;
}

void MarcarAlAzar(const Plantilla& p, uint64_t semilla, OpcionesHoja& o, bool blancos) {
  Azar azar(semilla);
  for (size_t bi = 0; bi < p.blocks.size(); ++bi) {
    const auto& b = p.blocks[bi];
    if (b.options.empty()) continue;
    // A block with options has at least as many bubbles as questions, so this cap cuts nothing
    // that PintarHoja would accept.
    const int64_t n = std::min<int64_t>(b.num_questions, kTopeBurbujas);
    for (int32_t q = 0; q < n; ++q) {
      // The option is drawn before the blank test, so a question left blank makes the same calls
      // to the generator as a marked one. Skipping it leaves any mark already in `o` as it was.
      const int32_t k = azar.Indice(static_cast<int32_t>(b.options.size()));
      if (blancos && azar.Indice(8) == 0) continue;
      o.Marcar(static_cast<int32_t>(bi), q, Marca::Llena(k));
    }
  }
}

}  // namespace omr::pintor
