/*
 * Turns a finished reading into the result document by driving a json::Writer token by token.
 * Escribir opens the root and hands the same writer to Resultados, Diagnosticos and Cajas in turn;
 * each writes one complete object as the value of the name just written. CodigoJson serves both
 * the result and the diagnostics, so the code has the same shape in both places. Member order in
 * the output is simply call order.
 */
#include "omr/output/LecturaJson.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace omr {
namespace {

using json::Writer;

void TextOrNull(Writer& w, const std::optional<std::string>& v) {
  if (v) w.String(*v);
  else w.Null();
}

void Ints(Writer& w, const std::array<int32_t, 4>& v) {
  w.StartArray();
  for (int32_t x : v) w.Int(x);
  w.EndArray();
}

// An absent fixed field is still written, as null, so a reader finds the four names in any result.
void Resultados(Writer& w, const Resultado& r) {
  w.StartObject();
  w.Name("matricula");
  TextOrNull(w, r.Matricula);
  w.Name("grupo");
  TextOrNull(w, r.Grupo);
  w.Name("modalidad");
  TextOrNull(w, r.Modalidad);
  w.Name("examen");
  TextOrNull(w, r.Examen);
  // Repeated names are written as they come: a field named "answers" stands twice.
  for (const auto& [name, value] : r.Campos) {
    w.Name(name);
    TextOrNull(w, value);
  }

  w.Name("answers");
  w.StartObject();
  // The map keys are numbers, so 9 comes before 10 here although the member names are text.
  for (const auto& [q, answer] : r.Answers) {
    w.Name(std::to_string(q));
    TextOrNull(w, answer);
  }
  w.EndObject();

  w.Name("review");
  w.StartArray();
  for (const Revision& item : r.Review) {
    w.StartObject();
    w.Name("field");
    w.String(item.Field);
    w.Name("issue");
    w.String(item.Issue);
    // These three members are left out when absent, unlike the nulls above, so a reader must test
    // for the member itself.
    if (item.Detalle) {
      w.Name("detalle");
      w.String(*item.Detalle);
    }
    if (item.Value) {
      w.Name("value");
      w.String(*item.Value);
    }
    if (item.Confidence) {
      w.Name("confidence");
      w.Double(*item.Confidence);
    }
    w.EndObject();
  }
  w.EndArray();

  w.Name("codigo");
  LecturaJson::CodigoJson(w, r.Codigo);
  w.EndObject();
}

void Diagnosticos(Writer& w, const Resultado& r, const Diagnostico& d) {
  w.StartObject();
  w.Name("_giro");
  w.Int(d.Giro);
  w.Name("_orientacion");
  w.Double(d.PuntajeOrientacion);
  w.Name("_codigo");
  // Without a code of its own the diagnostics repeat the one from the result, so "_codigo" is an
  // object either way.
  LecturaJson::CodigoJson(w, d.Codigo ? *d.Codigo : r.Codigo);

  // Block names stand directly beside the underscore names. A bubble is a bare array in the order
  // Label, X, Y, Ratio, Media, so its positions are part of the format.
  for (const auto& [block, bubbles] : d.Burbujas) {
    w.Name(block);
    w.StartArray();
    for (const Burbuja& b : bubbles) {
      w.StartArray();
      w.String(b.Label);
      w.Int(b.X);
      w.Int(b.Y);
      w.Double(b.Ratio);
      w.Double(b.Media);
      w.EndArray();
    }
    w.EndArray();
  }

  if (d.EsquinaRebuscada) {
    w.Name("_esquina_rebuscada");
    w.String(*d.EsquinaRebuscada);
  }
  if (d.Alineacion) {
    const SaludAlineacion& s = *d.Alineacion;
    w.Name("_salud");
    w.StartObject();
    w.Name("marcas_encontradas");
    w.Double(s.MarcasEncontradas);
    w.Name("marcas_atipicas");
    w.Double(s.MarcasAtipicas);
    w.Name("correcciones_grandes");
    w.Int(s.CorreccionesGrandes);
    w.Name("busqueda_en_tope");
    w.Double(s.BusquedaEnTope);
    w.Name("sin_aro");
    w.Double(s.SinAro);
    w.Name("corrimiento_mediano");
    w.Double(s.CorrimientoMediano);
    w.EndObject();
  }

  w.Name("_fondo");
  w.Double(d.Fondo);
  w.Name("_fillThr");
  w.Double(d.FillThr);
  w.Name("_reviewThr");
  w.Double(d.ReviewThr);
  w.Name("_sampleR");
  w.Int(d.SampleR);

  w.Name("_corners");
  w.StartObject();
  for (const auto& [corner, p] : d.Corners) {
    w.Name(corner);
    w.StartArray();
    w.Double(p.x);
    w.Double(p.y);
    w.EndArray();
  }
  w.EndObject();
  w.EndObject();
}

void Cajas(Writer& w, const Resultado& r) {
  w.StartObject();
  w.Name("w");
  w.Int(r.W);
  w.Name("h");
  w.Int(r.H);

  // The map already enumerates by key; the stable sort keeps the order explicit should its
  // type ever change.
  std::vector<std::pair<int32_t, const std::array<int32_t, 4>*>> boxes;
  boxes.reserve(r.Cajas.size());
  // Keeps pointers into r.Cajas instead of copying the boxes; they stay valid because the map is
  // not changed while the vector lives.
  for (const auto& [q, box] : r.Cajas) boxes.emplace_back(q, &box);
  std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  w.Name("cajas");
  w.StartObject();
  for (const auto& [q, box] : boxes) {
    w.Name(std::to_string(q));
    Ints(w, *box);
  }
  w.EndObject();

  w.Name("encabezado");
  Ints(w, r.Encabezado);
  w.EndObject();
}

}  // namespace

void LecturaJson::CodigoJson(Writer& w, const Codigo& c) {
  w.StartObject();
  w.Name("estado");
  w.String(c.Estado);
  w.Name("id");
  if (c.Id) w.Int(*c.Id);
  else w.Null();
  w.EndObject();
}

// A non-finite double makes the writer fail midway, with "ok":true and other members already
// appended, so the output counts as a document only once this returns.
void LecturaJson::Escribir(Writer& w, const Resultado& r, const Diagnostico& d, int32_t ms) {
  w.StartObject();
  w.Name("ok");
  w.Bool(true);
  w.Name("motor");
  w.String("cs");
  w.Name("version");
  w.String(kVersion);
  w.Name("ms");
  w.Int(ms);
  w.Name("result");
  Resultados(w, r);
  w.Name("diag");
  Diagnosticos(w, r, d);
  w.Name("cajas");
  Cajas(w, r);
  w.EndObject();
}

}  // namespace omr
