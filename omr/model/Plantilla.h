#pragma once
// The sheet template, read from JSON. Positions and lengths are in template units.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "omr/json/Json.h"

namespace omr {

struct Plantilla {
  struct Orientacion {
    double x = 0;
    double y = 0;
    std::optional<double> w;
    std::optional<double> h;
  };

  struct Bloque {
    std::string name;
    std::string type;
    std::vector<std::string> options;
    int32_t question_start = 1;
    int32_t num_questions = 0;
    std::vector<double> origin;
    std::vector<double> question_step;
    std::vector<double> option_step;
    std::optional<double> ring_r;
  };

  double page_width = 0;
  double page_height = 0;
  std::string dropout_channel = "red";
  std::optional<double> bubble_radius;
  std::optional<double> fill_threshold;
  std::optional<double> reg_size;
  std::optional<double> mark_x;
  std::optional<double> mark_x_right;
  std::optional<double> mark_w;
  std::optional<double> mark_h;
  std::vector<double> row_marks;
  std::vector<double> header_row_marks;
  bool codigo = false;
  std::vector<std::vector<double>> registration;
  std::optional<Orientacion> orientacion;
  std::vector<Bloque> blocks;

  // Whole template text; syntax failures for malformed JSON.
  static Plantilla DesdeJson(std::string_view json);
  // A value of a document the caller keeps alive for the call.
  static Plantilla DesdeJson(const json::Value& root);

  static std::optional<double> Num(const json::Value& obj, std::string_view name);
  static std::vector<double> Nums(const json::Value& obj, std::string_view name);
  static bool NoVacio(const json::Value& obj, std::string_view name);
};

// An answer block: its name begins with "respuestas".
inline bool EsBloqueRespuestas(const std::string& name) { return name.rfind("respuestas", 0) == 0; }

}  // namespace omr
