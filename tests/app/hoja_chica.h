#pragma once
// A small sheet for tests that run the program many times: its template as JSON text, with
// any member replaced by raw JSON of the test's choosing, and the sheet painted from it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "omr/model/Plantilla.h"
#include "tests/support/Archivo.h"
#include "tests/support/Pintor.h"

namespace omr_test {

// Member name -> raw JSON text; an empty text drops the member, a new name is appended.
using Cambios = std::vector<std::pair<std::string, std::string>>;

inline std::string Objeto(Cambios base, const Cambios& cambios) {
  for (const auto& [k, v] : cambios) {
    bool hecho = false;
    for (auto it = base.begin(); it != base.end(); ++it) {
      if (it->first != k) continue;
      if (v.empty()) base.erase(it);
      else it->second = v;
      hecho = true;
      break;
    }
    if (!hecho && !v.empty()) base.emplace_back(k, v);
  }
  std::string s = "{";
  for (const auto& [k, v] : base) s += (s.size() > 1 ? ",\"" : "\"") + k + "\":" + v;
  return s + "}";
}

// "[" items "]" and a quoted string; built by appending (GCC 12 warns falsely on "x" + string&&).
inline std::string Lista(const std::string& items) { return std::string("[").append(items).append("]"); }
inline std::string Cadena(const std::string& texto) { return std::string("\"").append(texto).append("\""); }

inline std::string BloqueRespuestas(const Cambios& c = {}) {
  return Objeto({{"name", "\"respuestas_1\""},
                 {"type", "\"single\""},
                 {"options", R"(["A","B","C","D"])"},
                 {"question_start", "1"},
                 {"num_questions", "10"},
                 {"origin", "[150,400]"},
                 {"question_step", "[0,60]"},
                 {"option_step", "[40,0]"}},
                c);
}

inline std::string BloqueGrupo(const Cambios& c = {}) {
  return Objeto({{"name", "\"grupo\""},
                 {"type", "\"single\""},
                 {"options", R"(["A","B","C"])"},
                 {"question_start", "1"},
                 {"num_questions", "1"},
                 {"origin", "[600,200]"},
                 {"question_step", "[0,0]"},
                 {"option_step", "[40,0]"}},
                c);
}

inline std::string PlantillaChica(const Cambios& c = {}) {
  return Objeto({{"page_width", "1000"},
                 {"page_height", "1414"},
                 {"dropout_channel", "\"red\""},
                 {"bubble_radius", "10"},
                 {"reg_size", "20"},
                 {"registration", "[[40,40],[960,40],[960,1374],[40,1374]]"},
                 {"mark_x", "20"},
                 {"mark_w", "14"},
                 {"mark_h", "6"},
                 {"header_row_marks", "[200]"},
                 {"row_marks", "[400,460,520,580,640,700,760,820,880,940]"},
                 {"codigo", "false"},
                 {"blocks", Lista(BloqueGrupo() + "," + BloqueRespuestas())}},
                c);
}

// The base template painted at `ancho` pixels, one random mark per question.
inline omr::Imagen HojaChica(int32_t ancho = 700) {
  const omr::Plantilla p = omr::Plantilla::DesdeJson(PlantillaChica());
  omr::pintor::OpcionesHoja o;
  o.ancho = ancho;
  omr::pintor::MarcarAlAzar(p, 7, o);
  return omr::pintor::PintarHoja(p, o).imagen;
}

inline std::string Texto(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace omr_test
