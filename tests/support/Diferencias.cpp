/*
 * Walks the painted truth question by question and writes a line of text for each place where the
 * reading disagrees. Answers are looked up by question number and single-choice header fields are
 * compared as they are met, while digit fields are collected column by column and compared after
 * the loop. The review items expected of the questions are gathered on the same walk and compared
 * at the end as one ordered list.
 */
#include "tests/support/Diferencias.h"

#include <optional>
#include <sstream>
#include <utility>

#include "omr/model/OrderedMap.h"

namespace omr::pintor {

namespace {

// Joins with a bar, so a double mark on A and C becomes "A|C".
std::string Unir(const std::vector<std::string>& labels) {
  std::string s;
  for (const std::string& l : labels) s += (s.empty() ? "" : "|") + l;
  return s;
}

}  // namespace

std::string Diferencias(const Plantilla& p, const Hoja& h, const Resultado& r) {
  using E = VerdadPregunta::Estado;
  std::ostringstream dif;
  auto texto = [](const std::optional<std::string>& v) { return v ? "\"" + *v + "\"" : std::string("none"); };
  auto comparar = [&](const std::string& que, const std::optional<std::string>& leido,
                      const std::optional<std::string>& pintado) {
    if (leido != pintado) dif << que << ": read " << texto(leido) << ", painted " << texto(pintado) << "\n";
  };
  // A text field as the result holds it: the four fixed names in their members, any other in Campos.
  auto campo = [&](const std::string& name) -> const std::optional<std::string>* {
    if (name == "matricula") return &r.Matricula;
    if (name == "grupo") return &r.Grupo;
    if (name == "modalidad") return &r.Modalidad;
    if (name == "examen") return &r.Examen;
    return r.Campos.Find(name);
  };
  // A null pointer means that the reading has no such field, which is reported apart from a field
  // that is there but holds no value.
  auto compararCampo = [&](const std::string& name, const std::optional<std::string>& pintado) {
    if (const std::optional<std::string>* leido = campo(name)) comparar(name, *leido, pintado);
    else dif << name << " missing\n";
  };
  std::vector<std::pair<std::string, std::string>> revisar;  // expected question review items
  OrderedMap<std::string, std::string> digitos;
  for (const VerdadPregunta& v : h.preguntas) {
    const Plantilla::Bloque& b = p.blocks.at(v.bloque);
    // An erasure beside a mark still counts as one mark, with its label first in marcadas.
    const bool una = v.estado == E::Una || v.estado == E::BorronMasUna;
    if (b.type == "digits") {
      // A column without a single clear mark keeps its place as "?", so 1, a double and 3 give
      // "1?3".
      digitos[b.name] += una ? v.marcadas[0] : "?";
    } else if (b.name == "grupo" || b.name == "modalidad") {
      // These fields hold one value, so only the first question of the block counts; both a blank
      // and a double expect none.
      if (v.pregunta == 0) compararCampo(b.name, una ? std::optional(v.marcadas[0]) : std::nullopt);
    } else {
      const auto it = r.Answers.find(v.numero);
      const std::optional<std::string> pintado =
          v.estado == E::Blanco ? std::nullopt : std::optional(una ? v.marcadas[0] : Unir(v.marcadas));
      if (it == r.Answers.end()) dif << "question " << v.numero << " missing\n";
      else comparar("question " + std::to_string(v.numero), it->second, pintado);
      // The lists are compared in order, so these items must be added in the order of the painted
      // questions.
      if (v.estado == E::Blanco) revisar.push_back({"pregunta " + std::to_string(v.numero), "blank"});
      if (v.estado == E::Dos) revisar.push_back({"pregunta " + std::to_string(v.numero), "double"});
    }
  }
  // A digit string is complete only once all its columns have been visited, so this waits for the
  // end of the loop.
  for (const auto& [name, t] : digitos) compararCampo(name, t);
  std::vector<std::pair<std::string, std::string>> revisados;
  // Only items whose field starts with "pregunta " take part; those of the sheet or the header
  // fields are not checked here.
  for (const Revision& rev : r.Review)
    if (rev.Field.rfind("pregunta ", 0) == 0) revisados.push_back({rev.Field, rev.Issue});
  if (revisados != revisar) {
    dif << "question reviews:";
    for (const auto& [f, i] : revisados) dif << " " << f << "/" << i;
    dif << " (expected";
    for (const auto& [f, i] : revisar) dif << " " << f << "/" << i;
    dif << ")\n";
  }
  return dif.str();
}

std::vector<std::string> ItemsDeHoja(const Resultado& r) {
  std::vector<std::string> items;
  for (const Revision& rev : r.Review)
    if (rev.Field == "hoja") items.push_back(rev.Issue);
  return items;
}

}  // namespace omr::pintor
