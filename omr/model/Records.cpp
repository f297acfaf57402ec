/*
 * Compares the reading records and routes a named field into a Resultado. Measured doubles compare
 * through SameDouble, so a record holding NaN still equals its copy, which plain == would deny;
 * integers and text compare exactly.
 */
#include "omr/model/Records.h"

#include "omr/model/Rounding.h"

namespace omr {
namespace {

// Two absent values are equal, but absent differs from a present 0.0.
bool SameOpt(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || SameDouble(*a, *b);
}

}  // namespace

bool operator==(const Revision& a, const Revision& b) {
  return a.Field == b.Field && a.Issue == b.Issue && a.Detalle == b.Detalle && a.Value == b.Value &&
         SameOpt(a.Confidence, b.Confidence);
}

bool operator==(const Codigo& a, const Codigo& b) { return a.Estado == b.Estado && a.Id == b.Id; }

bool operator==(const Burbuja& a, const Burbuja& b) {
  return a.Label == b.Label && a.X == b.X && a.Y == b.Y && SameDouble(a.Ratio, b.Ratio) && SameDouble(a.Media, b.Media);
}

bool operator==(const SaludAlineacion& a, const SaludAlineacion& b) {
  return SameDouble(a.MarcasEncontradas, b.MarcasEncontradas) && SameDouble(a.MarcasAtipicas, b.MarcasAtipicas) &&
         a.CorreccionesGrandes == b.CorreccionesGrandes && SameDouble(a.BusquedaEnTope, b.BusquedaEnTope) &&
         SameDouble(a.SinAro, b.SinAro) && SameDouble(a.CorrimientoMediano, b.CorrimientoMediano);
}

// Names match exactly, so "Grupo" lands in Campos. An empty value is stored too and clears what an
// earlier call left.
void Resultado::Campo(const std::string& name, std::optional<std::string> value) {
  if (name == "matricula") Matricula = std::move(value);
  else if (name == "grupo") Grupo = std::move(value);
  else if (name == "modalidad") Modalidad = std::move(value);
  else if (name == "examen") Examen = std::move(value);
  else Campos.Set(name, std::move(value));
}

}  // namespace omr
