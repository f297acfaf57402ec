// Per-question decisions and their routing into the result. All static: no reader state.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"

namespace omr {
namespace {

// Joins labels in the order given, so B and D become "B|D"; an empty list gives an empty string.
std::string Unir(const std::vector<std::string>& labels) {
  std::string s;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (i) s += '|';
    s += labels[i];
  }
  return s;
}

// Question numbers are formed in 64 bits; one outside 32 bits cannot be a key of the result.
int32_t NumeroPregunta(int32_t start, size_t i) {
  // Widening before the addition keeps it from wrapping: start 2147483647 with i = 1 gives
  // 2147483648, which the check below can then see.
  const int64_t n = static_cast<int64_t>(start) + static_cast<int64_t>(i);
  if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
    Fail(FailureKind::Limit, "Question number " + std::to_string(n) + " is beyond the 32-bit range.");
  return static_cast<int32_t>(n);
}

}  // namespace

// Decides one question from its fill ratios: none reaching fillThr is "blank", exactly one is "ok"
// or "faint", and several go to ResolverBorron, which compares darkness. The entries must not be
// empty, since the highest one is read unconditionally.
DecisionUnidad OmrReader::DecideUnit(const std::vector<Entrada>& entradas, double fillThr, double reviewThr,
                                     const OrderedMap<std::string, double>& medias, double mediaRef) {
  std::vector<std::string> marcadas;
  for (const Entrada& e : entradas)
    if (e.ratio >= fillThr) marcadas.push_back(e.label);

  // Highest first; a NaN ratio sorts below every number.
  std::vector<Entrada> orden = entradas;
  std::stable_sort(orden.begin(), orden.end(),
                   [](const Entrada& a, const Entrada& b) { return NanFirstLess(b.ratio, a.ratio); });
  const Entrada& primera = At(orden, 0);
  const double top = primera.ratio;
  // A lone option competes against 0, so under a positive threshold it never counts as double.
  const double second = orden.size() > 1 ? orden[1].ratio : 0.0;

  if (fillThr > top) return {std::nullopt, "blank", top};
  if (second < fillThr) return {primera.label, reviewThr > top ? "faint" : "ok", top};
  if (auto d = ResolverBorron(entradas, fillThr, reviewThr, medias, mediaRef)) return *d;
  // The levels settled nothing, so every label that reached the threshold is reported, in entry
  // order.
  return {Unir(marcadas), "double", top};
}

// An erased bubble still passes the fill threshold but stays lighter than a real mark:
// compare the marks' levels against the level of an unmarked bubble.
std::optional<DecisionUnidad> OmrReader::ResolverBorron(const std::vector<Entrada>& entradas, double fillThr,
                                                        double reviewThr, const OrderedMap<std::string, double>& medias,
                                                        double mediaRef) {
  std::vector<const Entrada*> marcadas;
  for (const Entrada& e : entradas)
    if (e.ratio >= fillThr) marcadas.push_back(&e);
  // Only a NaN threshold gets here with nothing marked; the levels then settle nothing.
  if (marcadas.empty()) return std::nullopt;

  // The darkest mark (lowest level) leads, even if another has a higher fill ratio; on equal
  // levels the earlier entry stays.
  const Entrada* best = marcadas.front();
  double mediaBest = medias.Get(best->label);
  for (size_t i = 1; i < marcadas.size(); ++i) {
    const double m = medias.Get(marcadas[i]->label);
    if (m < mediaBest) {
      best = marcadas[i];
      mediaBest = m;
    }
  }

  // Under 30 levels of contrast, even the darkest mark is too near the unmarked level to rank the
  // others. The exit also keeps the divisor below positive.
  const double contraste = mediaRef - mediaBest;
  if (contraste < 30) return std::nullopt;

  int fuertes = 0;
  bool parcial = false;
  std::vector<std::string> enDoble;
  for (const Entrada* e : marcadas) {
    // Darkness relative to the best mark, which scores 1. With mediaRef 200 and a best level of
    // 80, a level of 120 gives 0.67 (a second strong mark, so double), 140 gives 0.5 (partial, so
    // faint) and 160 gives 0.33 (dropped as erased).
    const double rel = (mediaRef - medias.Get(e->label)) / contraste;
    const bool fuerte = e->label == best->label || rel >= 0.6;
    if (fuerte) ++fuertes;
    else if (rel > 0.4) parcial = true;
    // Partial marks are listed too, but they show up only if two strong marks make the result
    // double.
    if (fuerte || rel > 0.4) enDoble.push_back(e->label);
  }

  if (fuertes >= 2) return DecisionUnidad{Unir(enDoble), "double", best->ratio};
  return DecisionUnidad{best->label, parcial || reviewThr > best->ratio ? "faint" : "ok", best->ratio};
}

void OmrReader::Route(const Plantilla::Bloque& bloque, const std::vector<DecisionUnidad>& decisiones, Resultado& r) {
  if (bloque.type == "digits") {
    std::string texto;
    std::string estado = "ok";
    for (const DecisionUnidad& d : decisiones) {
      if (d.Estado == "double") {
        texto += '?';
        estado = "ambiguous";
      } else if (!d.Value) {
        texto += '?';
        estado = "incomplete";
      } else {
        texto += *d.Value;
        // A faint digit keeps its value but still sends the field to review, without replacing an
        // earlier "incomplete".
        if (d.Estado != "ok" && estado == "ok") estado = "ambiguous";
      }
    }
    r.Campo(bloque.name, texto);
    if (estado != "ok") r.Review.push_back({bloque.name, estado, std::nullopt, texto, std::nullopt});
    return;
  }

  if (bloque.name == "grupo" || bloque.name == "modalidad") {
    const DecisionUnidad& d = At(decisiones, 0);
    // A double leaves this field without a value, whereas a numbered question below keeps its
    // joined labels as the answer.
    r.Campo(bloque.name, d.Estado == "double" ? std::nullopt : d.Value);
    if (d.Estado != "ok") r.Review.push_back({bloque.name, d.Estado, std::nullopt, std::nullopt, std::nullopt});
    return;
  }

  for (size_t i = 0; i < decisiones.size(); ++i) {
    const DecisionUnidad& d = decisiones[i];
    const int32_t n = NumeroPregunta(bloque.question_start, i);
    r.Answers[n] = d.Value;
    if (d.Estado != "ok")
      r.Review.push_back({"pregunta " + std::to_string(n), d.Estado, std::nullopt, std::nullopt, R3(d.Ratio)});
  }
}

}  // namespace omr
