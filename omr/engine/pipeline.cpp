// One reading, start to end: every engine step runs from here, in a fixed order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"

namespace omr {
namespace {

// Bounds far above any real sheet; they keep every loop of a reading finite and short.
constexpr int64_t kMaxPreguntas = 10000;
constexpr int64_t kMaxBurbujas = 20000;
constexpr int32_t kMaxRadioMuestreo = 64;  // px; the ring radius and the row marks are bounded where used

void LimitesDePlantilla(const Plantilla& p) {
  int64_t preguntas = 0;
  int64_t burbujas = 0;
  for (const Plantilla::Bloque& b : p.blocks) {
    // Skipped so that a negative count cannot lower the sums and hide an oversized block.
    if (b.num_questions <= 0) continue;
    preguntas += b.num_questions;
    burbujas += static_cast<int64_t>(b.num_questions) * static_cast<int64_t>(b.options.size());
    // Checked per block, so the sums never come near the 64-bit range.
    if (preguntas > kMaxPreguntas)
      Fail(FailureKind::Limit, "The template exceeds the limit of " + std::to_string(kMaxPreguntas) + " questions.");
    if (burbujas > kMaxBurbujas)
      Fail(FailureKind::Limit, "The template exceeds the limit of " + std::to_string(kMaxBurbujas) + " bubbles.");
  }
}

// The sampling radius follows from the template and the scale, so it is only known after orientation.
void LimiteDeMuestreo(int32_t sampleR) {
  if (sampleR > kMaxRadioMuestreo)
    Fail(FailureKind::Limit, "The sampling radius exceeds the limit of " + std::to_string(kMaxRadioMuestreo) + " px.");
}

Revision RevisionHoja(const std::string& issue, std::string detalle) {
  return Revision{"hoja", issue, std::move(detalle), std::nullopt, std::nullopt};
}

}  // namespace

Resultado OmrReader::Leer(std::span<const uint8_t> datos, const Plantilla& p) {
  // Placement adds to these as it goes (yEncabezado only grows), so values from an earlier reading
  // would leak into this one. LeerCargada does not reset them itself.
  cajas.clear();
  yEncabezado = 0;
  diag = Diagnostico{};

  Cargar(datos);
  return LeerCargada(p);
}

Resultado OmrReader::LeerCargada(const Plantilla& p) {
  // Set before any step that samples through ChannelAt, such as the paper level and the fill
  // ratios.
  FijarCanal(p.dropout_channel);

  FijarRegistro(p);
  LimitesDePlantilla(p);

  std::vector<Revision> revisiones;
  // Leaves the image, corners and scales of the better-scoring turn in the reader; every later
  // step measures against those.
  const ResultadoOrientacion orientacion = Orientar(p);
  diag.Giro = orientacion.Giro;
  diag.PuntajeOrientacion = R2(orientacion.Puntaje);
  if (!orientacion.Confirmada)
    revisiones.push_back(RevisionHoja("orientacion", "No se pudo confirmar la orientación de la hoja."));

  Codigo codigo = LeerCodigo();
  // The second attempt runs only when the first gave no good code and either the template expects
  // one or the orientation is in doubt. If it finds nothing, the first result stands.
  if (codigo.Estado != "ok" && (p.codigo || !orientacion.Confirmada)) {
    if (std::optional<Codigo> sondeado = SondearCodigo()) codigo = *sondeado;
  }
  diag.Codigo = codigo;

  // Needs the corners from Orientar, and must precede ColocarYMedir, which divides each bubble's
  // local paper level by it.
  papel = PapelDeHoja();
  const double escala = (escalaX + escalaY) * 0.5;
  const double br = p.bubble_radius.value_or(10);
  // Samples 0.72 of the bubble radius, which keeps the disc inside the printed ring: radius 10 at
  // scale 1.5 gives 10.8, so 11 px. Tiny scales still get 3 px.
  const int32_t sampleR = std::max<int32_t>(3, Round((br * escala) * 0.72));
  // ColocarYMedir sizes the question boxes with this, so it is set before that call.
  radioBurbuja = br * escala;
  LimiteDeMuestreo(sampleR);

  const Colocacion col = ColocarYMedir(p, escala, sampleR);

  // Alignment health: it only ever adds a review item, it never changes a decision.
  const Salud& s = col.salud;
  // These defaults describe a healthy sheet, so a template with no marks or questions to search
  // raises no reason and divides by nothing.
  double encontradas = 1, atipicas = 0, enTope = 0, sinAro = 0;
  if (s.buscadas != 0) {
    encontradas = static_cast<double>(s.encontradas) / s.buscadas;
    atipicas = static_cast<double>(s.atipicas) / s.buscadas;
  }
  if (col.nBusquedas != 0) {
    enTope = static_cast<double>(col.nEnTope) / col.nBusquedas;
    sinAro = static_cast<double>(col.nSinAro) / col.nBusquedas;
  }
  std::vector<std::string> razones;
  // With 20 marks sought, 13 found is 0.65 and is reported; 15 found is 0.75 and is not.
  if (encontradas < 0.7) razones.push_back("faltan marcas de fila");
  if (atipicas > 0.15) razones.push_back("marcas de fila incoherentes");
  if (s.correccionesGrandes > 0) razones.push_back("renglones muy corridos");
  if (enTope > 0.2) razones.push_back("burbujas fuera de lugar");
  if (sinAro > 0.3) razones.push_back("no se distinguen las burbujas impresas");
  diag.Alineacion = SaludAlineacion{R3(encontradas), R3(atipicas),  s.correccionesGrandes,
                                    R3(enTope),      R3(sinAro),     R2(Percentil(col.corrimientos, 0.5))};
  if (!razones.empty()) {
    std::string detalle = "Hoja deformada o mal escaneada: ";
    for (size_t i = 0; i < razones.size(); ++i) detalle += (i ? ", " : "") + razones[i];
    revisiones.push_back(RevisionHoja("deformada", detalle + "."));
  }

  // Thresholds; the unrounded values decide, the rounded ones are reported.
  const Umbrales u = UmbralesDe(p, col);
  diag.Fondo = R3(u.fondo);
  diag.FillThr = R3(u.fill);
  diag.ReviewThr = R3(u.review);

  Resultado r;
  Decidir(p, col, u, r);

  // Sheet-wide items go ahead of the per-question ones that Decidir added.
  r.Review.insert(r.Review.begin(), revisiones.begin(), revisiones.end());
  r.Codigo = codigo;
  for (const auto& [n, c] : cajas) r.Cajas[n] = {Round(c[0]), Round(c[1]), Round(c[2]), Round(c[3])};
  r.W = W;
  r.H = H;
  // The header strip ends 2.5 bubble radii below the lowest header bubble: a centre at y = 300
  // with radius 12 gives 330. Without header bubbles it is the top fifth of the image, and the
  // height is capped at H either way.
  const double h = yEncabezado > 0 ? yEncabezado + 2.5 * radioBurbuja : 0.2 * H;
  r.Encabezado = {0, 0, W, Round(Min(H, h))};
  diag.SampleR = sampleR;
  diag.Corners = OrderedMap<std::string, Point>{};
  for (const auto& [name, pt] : corners) diag.Corners.Set(name, pt);
  imagenBase.reset();
  return r;
}

void OmrReader::FijarRegistro(const Plantilla& p) {
  if (p.registration.size() < 4) throw OmrException("El template no trae marcas de registro.");
  regX0 = At(p.registration[0], 0);
  regY0 = At(p.registration[0], 1);
  // Mark 0 is the origin, mark 1 gives the width and mark 3 the height. The floor of 1 keeps both
  // spans positive even when marks coincide.
  regDX = Max(1, At(p.registration[1], 0) - regX0);
  regDY = Max(1, At(p.registration[3], 1) - regY0);
}

OmrReader::Umbrales OmrReader::UmbralesDe(const Plantilla& p, const Colocacion& col) {
  Umbrales u;
  u.fondo = Percentil(col.ratiosResp, 0.5);
  // The median answer bubble stands for an unfilled one. A background of 0.08 gives max(0.2, 0.18)
  // = 0.2, and 0.3 gives 0.4. The template's own threshold can raise the level but not lower it,
  // and nothing exceeds 0.45.
  u.fill = Min(0.45, Max(Max(0.2, u.fondo + 0.1), p.fill_threshold.value_or(0)));
  u.review = u.fill + 0.15;
  // Percentil returns 0 on an empty list, which would mean black; 255 stands for blank paper
  // instead.
  u.mediaRef = col.mediasResp.empty() ? 255 : Percentil(col.mediasResp, 0.5);
  return u;
}

void OmrReader::Decidir(const Plantilla& p, const Colocacion& col, const Umbrales& u, Resultado& r) {
  for (size_t b = 0; b < p.blocks.size(); ++b) {
    const Plantilla::Bloque& bloque = p.blocks[b];
    const bool respuestas = EsBloqueRespuestas(bloque.name);
    std::vector<DecisionUnidad> decisiones;
    decisiones.reserve(col.porBloque[b].size());
    // The index b is shared with p.blocks because ColocarYMedir adds one entry per block, even for
    // a block without questions.
    for (const RegistroPregunta& q : col.porBloque[b]) {
      double t = u.fill, v = u.review;
      // A header question with many options (a digit row) sets its own level from its own fill.
      if (!respuestas && q.entradas.size() >= 4) {
        std::vector<double> ratios;
        for (const Entrada& e : q.entradas) ratios.push_back(e.ratio);
        // Ten digits with nine at 0.25 and one at 0.9 have a median of 0.25, so t is 0.35 and v is
        // 0.5 when u.fill is 0.2. The row's level never drops below the sheet's.
        t = Min(0.45, Max(u.fill, Percentil(ratios, 0.5) + 0.1));
        v = t + 0.15;
      }
      decisiones.push_back(DecideUnit(q.entradas, t, v, q.medias, u.mediaRef));
    }
    Route(bloque, decisiones, r);
  }
}

}  // namespace omr
