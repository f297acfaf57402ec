#pragma once
// The records one reading produces, and the reading failure.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "omr/model/OrderedMap.h"
#include "omr/model/Point.h"

namespace omr {

// A reading failure with a fixed message for the user.
class OmrException : public std::runtime_error {
 public:
  explicit OmrException(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kVersion = "2026.10.16b";

struct Revision {
  std::string Field;
  std::string Issue;
  std::optional<std::string> Detalle;
  std::optional<std::string> Value;
  std::optional<double> Confidence;
};
bool operator==(const Revision& a, const Revision& b);

struct Codigo {
  std::string Estado = "ausente";
  std::optional<int32_t> Id;
};
bool operator==(const Codigo& a, const Codigo& b);

struct Burbuja {
  std::string Label;
  int32_t X = 0;
  int32_t Y = 0;
  double Ratio = 0;
  double Media = 0;
};
bool operator==(const Burbuja& a, const Burbuja& b);

struct SaludAlineacion {
  double MarcasEncontradas = 0;
  double MarcasAtipicas = 0;
  int32_t CorreccionesGrandes = 0;
  double BusquedaEnTope = 0;
  double SinAro = 0;
  double CorrimientoMediano = 0;
};
bool operator==(const SaludAlineacion& a, const SaludAlineacion& b);

struct Resultado {
  std::optional<std::string> Matricula;
  std::optional<std::string> Grupo;
  std::optional<std::string> Modalidad;
  std::optional<std::string> Examen;
  std::map<int32_t, std::optional<std::string>> Answers;  // ascending question number
  std::vector<Revision> Review;
  omr::Codigo Codigo;
  std::map<int32_t, std::array<int32_t, 4>> Cajas;  // x0, y0, x1, y1; ascending
  std::array<int32_t, 4> Encabezado{0, 0, 0, 0};
  OrderedMap<std::string, std::optional<std::string>> Campos;
  int32_t W = 0;
  int32_t H = 0;

  // Stores one field under its name: the four fixed names go to their members, any other
  // name to Campos (replaced in place when present).
  void Campo(const std::string& name, std::optional<std::string> value);
};

struct Diagnostico {
  OrderedMap<std::string, std::vector<Burbuja>> Burbujas;
  std::optional<omr::Codigo> Codigo;
  std::optional<SaludAlineacion> Alineacion;
  OrderedMap<std::string, Point> Corners;
  std::optional<std::string> EsquinaRebuscada;
  double PuntajeOrientacion = 0;
  double Fondo = 0;
  double FillThr = 0;
  double ReviewThr = 0;
  int32_t Giro = 0;
  int32_t SampleR = 0;
};

}  // namespace omr
