// Places every option bubble on the oriented sheet, moves each question onto its printed
// rings and measures the bubbles.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"

namespace omr {
namespace {

struct Colocada {
  std::string label;
  double x = 0;
  double y = 0;
};

// Far above any printed ring; it keeps the ring searches short.
constexpr double kMaxRadioAro = 128;  // px

// Printed-ring radius of a block in template units.
double RadioAro(const Plantilla& p, const Plantilla::Bloque& b) {
  if (b.ring_r) return *b.ring_r;
  return EsBloqueRespuestas(b.name) ? p.bubble_radius.value_or(10) + 1 : 11;
}

FilaMap FilasDe(const std::vector<double>& marks) {
  FilaMap filas;
  for (size_t i = 0; i < marks.size(); ++i) filas[Round(marks[i])] = static_cast<int32_t>(i);
  return filas;
}

// Question numbers are formed wide; one outside 32 bits would wrap onto another question.
int32_t NumeroPregunta(int32_t q, int32_t inicio) {
  const int64_t n = static_cast<int64_t>(q) + inicio;
  if (n > std::numeric_limits<int32_t>::max())
    Fail(FailureKind::Limit, "Question number " + std::to_string(n) + " is beyond the 32-bit range.");
  return static_cast<int32_t>(n);
}

}  // namespace

OmrReader::Colocacion OmrReader::ColocarYMedir(const Plantilla& p, double escala, int32_t sampleR) {
  Colocacion col;
  // Checked before the row anchors, whose ring search uses the same radii. A NaN radius is
  // harmless: the searches fall back to their smallest reach.
  for (const Plantilla::Bloque& b : p.blocks) {
    if (b.num_questions > 0 && RadioAro(p, b) * escala > kMaxRadioAro)
      Fail(FailureKind::Limit, "The ring radius exceeds the limit of " +
                                   std::to_string(static_cast<int32_t>(kMaxRadioAro)) + " px.");
  }

  const double xIzq = p.mark_x.value_or(20);
  const std::optional<double> xDer = p.mark_x_right;
  auto anclasDe = [&](const std::vector<double>& marks) {
    const std::optional<std::vector<double>> izq = DeltasMarcas(marks, xIzq, p, col.salud);
    std::optional<std::vector<double>> der;
    if (xDer) der = DeltasMarcas(marks, *xDer, p, col.salud);
    AnclasGrupo grupo(marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
      const double dyIzq = izq && i < izq->size() ? (*izq)[i] : 0;
      grupo[i].push_back({xIzq, dyIzq});
      if (xDer) grupo[i].push_back({*xDer, der && i < der->size() ? (*der)[i] : dyIzq});
    }
    return grupo;
  };
  AnclasGrupo anclasResp = anclasDe(p.row_marks);
  const AnclasGrupo anclasEnc = anclasDe(p.header_row_marks);
  const FilaMap filaResp = FilasDe(p.row_marks);
  const FilaMap filaEnc = FilasDe(p.header_row_marks);
  if (!xDer && !p.row_marks.empty()) AnclaDerechaPorAros(p, filaResp, anclasResp);

  for (const Plantilla::Bloque& bloque : p.blocks) {
    const bool respuestas = EsBloqueRespuestas(bloque.name);
    const double radioAro = RadioAro(p, bloque) * escala;
    const FilaMap& filas = respuestas ? filaResp : filaEnc;
    const std::vector<double>& marks = respuestas ? p.row_marks : p.header_row_marks;
    const AnclasGrupo& anclas = respuestas ? anclasResp : anclasEnc;

    std::vector<RegistroPregunta>& preguntas = col.porBloque.emplace_back();
    // Created before any question, so a block without questions still shows up; equal names share.
    diag.Burbujas[bloque.name];

    for (int32_t q = 0; q < bloque.num_questions; ++q) {
      const double qx = At(bloque.origin, 0) + q * At(bloque.question_step, 0);
      const double qy = At(bloque.origin, 1) + q * At(bloque.question_step, 1);

      std::vector<Colocada> colocadas;
      std::unordered_map<std::string, size_t> lugar;
      for (size_t k = 0; k < bloque.options.size(); ++k) {
        const double kd = static_cast<double>(k);
        const double ox = qx + kd * At(bloque.option_step, 0);
        const double oy = qy + kd * At(bloque.option_step, 1);
        Point pt = MapP(ox, oy);
        std::optional<int32_t> fila;
        if (auto it = filas.find(Round(oy)); it != filas.end()) fila = it->second;
        else fila = FilaCercana(marks, oy);
        // The row's correction is read at the template x; x itself is never corrected.
        if (fila && *fila >= 0 && static_cast<size_t>(*fila) < anclas.size())
          pt.y += Interpolar(anclas[*fila], ox);
        const std::string& label = bloque.options[k];
        // A repeated label keeps its first place and takes its last position.
        if (auto it = lugar.find(label); it != lugar.end()) {
          colocadas[it->second].x = pt.x;
          colocadas[it->second].y = pt.y;
        } else {
          lugar.emplace(label, colocadas.size());
          colocadas.push_back({label, pt.x, pt.y});
        }
      }

      std::vector<Point> puntos;
      puntos.reserve(colocadas.size());
      for (const Colocada& c : colocadas) puntos.push_back({c.x, c.y});
      const ResultadoBusqueda busqueda = BusquedaLocal(puntos, radioAro, std::nullopt, std::nullopt);
      col.nBusquedas += 1;
      if (busqueda.EnTope) col.nEnTope += 1;
      if (busqueda.Puntaje < 22) col.nSinAro += 1;
      col.corrimientos.push_back(std::fabs(static_cast<double>(busqueda.Dx)) +
                                 std::fabs(static_cast<double>(busqueda.Dy)));

      RegistroPregunta reg;
      std::vector<Burbuja>& burbujas = *diag.Burbujas.Find(bloque.name);
      for (const Colocada& c : colocadas) {
        const double x = c.x + busqueda.Dx;
        const double y = c.y + busqueda.Dy;
        // Paper darker around this bubble than on the sheet lowers the dark threshold in proportion.
        const double umbral = 175 * Min(1, PapelLocal(x, y, radioAro) / Max(1, papel));
        const int32_t cx = Round(x);
        const int32_t cy = Round(y);
        const double ratio = FillRatio(cx, cy, sampleR, umbral);
        reg.entradas.push_back({c.label, ratio});
        reg.centros.Set(c.label, {x, y});
        const double media = MediaCanal(cx, cy, sampleR);
        reg.medias.Set(c.label, media);
        burbujas.push_back(Burbuja{c.label, cx, cy, R3(ratio), R1(media)});
      }

      if (respuestas) {
        if (reg.centros.size() > 1) {
          auto it = reg.centros.begin();
          double x0 = it->second.x, x1 = it->second.x, y0 = it->second.y, y1 = it->second.y;
          for (++it; it != reg.centros.end(); ++it) {
            x0 = Min(x0, it->second.x);
            x1 = Max(x1, it->second.x);
            y0 = Min(y0, it->second.y);
            y1 = Max(y1, it->second.y);
          }
          const double paso = (x1 - x0) / static_cast<double>(reg.centros.size() - 1);
          cajas.Set(NumeroPregunta(q, bloque.question_start),
                    {x0 - 1.25 * paso, y0 - 1.9 * radioBurbuja, x1 + 1.9 * radioBurbuja, y1 + 1.9 * radioBurbuja});
        }
        for (const Entrada& e : reg.entradas) {
          col.ratiosResp.push_back(e.ratio);
          col.mediasResp.push_back(reg.medias.Get(e.label));
        }
      } else {
        for (const auto& [label, c] : reg.centros) yEncabezado = Max(yEncabezado, c.y);
      }
      preguntas.push_back(std::move(reg));
    }
  }
  return col;
}

}  // namespace omr
