// The top-level entry and the one-sheet command line.
#include <algorithm>

#include "app/console.h"
#include "app/program.h"
#include "omr/json/Text.h"
#include "omr/model/Records.h"

namespace omr::app {

// The prefix includes the equals sign, so "--imagen=" gives an empty string, which counts as
// present, while a bare "--imagen" matches nothing.
std::optional<std::string> Opcion(const std::vector<std::string>& args, std::string_view nombre) {
  const std::string prefijo = "--" + std::string(nombre) + "=";
  for (const std::string& a : args)
    if (a.compare(0, prefijo.size(), prefijo) == 0) return a.substr(prefijo.size());
  return std::nullopt;
}

int32_t Calidad(const std::optional<std::string>& texto) {
  if (!texto) return 65;
  return json::ParseInt32(*texto).value_or(65);
}

int Programa(const std::vector<std::string>& args) {
  const auto bandera = [&](std::string_view f) { return std::find(args.begin(), args.end(), f) != args.end(); };
  if (bandera("--version")) {
    EscribirSalida(std::string(kVersion) + "\r\n");
    return 0;
  }
  if (bandera("--servidor")) return Servidor();

  const auto imagen = Opcion(args, "imagen");
  const auto plantilla = Opcion(args, "plantilla");
  const auto escaneo = Opcion(args, "escaneo");
  const int32_t calidad = Calidad(Opcion(args, "calidad"));

  std::string salida;
  // Status 1 stands for both failures met before a reading starts; only Leer replaces it.
  int estado = 1;
  if (!imagen || !plantilla) {
    EscribirError(salida, "Faltan --imagen o --plantilla.", false);
  } else {
    std::optional<std::string> texto;
    try {
      texto = json::DecodeTextFile(LeerArchivo(*plantilla));
    } catch (const std::exception& e) {
      // texto stays empty here, which skips the reading and keeps status 1, so salida still holds
      // exactly one answer.
      EscribirError(salida, "No se pudo abrir la plantilla: " + MensajeDeFallo(e), false);
    }
    if (texto) {
      // Parsing waits until Leer calls this, so a malformed template becomes an error object there
      // instead of an exception leaving Programa. The lambda holds a reference: texto must outlive
      // the call to Leer.
      const auto cargar = [&texto] { return Plantilla::DesdeJson(std::string_view(*texto)); };
      estado = Leer(salida, *imagen, cargar, escaneo, calidad);
    }
  }
  // The whole answer in one write, with no line end after it.
  EscribirSalida(salida);
  return estado;
}

}  // namespace omr::app
