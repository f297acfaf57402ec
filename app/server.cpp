// The request server: one JSON request per line in, one answer line out, in order.
#include "app/console.h"
#include "app/program.h"
#include "omr/json/Failure.h"
#include "omr/json/Json.h"
#include "omr/json/Text.h"

namespace omr::app {
namespace {

// Takes the four members in their fixed order (the first failure names the request error),
// then runs the reading, which answers for itself.
void Atender(std::string& salida, std::string_view linea, std::span<const Identidad> propios) {
  const json::Document doc = json::Document::Parse(linea);
  const json::Value& raiz = doc.Root();
  if (!raiz.IsObject()) Fail(FailureKind::InvalidOperation, "The request is not a JSON object.");

  const json::Value* imagen = raiz.Find("imagen");
  if (!imagen) Fail(FailureKind::KeyNotFound, "The request has no 'imagen' member.");
  if (!imagen->IsString() && !imagen->IsNull())
    Fail(FailureKind::InvalidOperation, "The 'imagen' member must be a string or null.");
  const std::string ruta = imagen->IsString() ? imagen->GetString() : std::string();

  std::optional<std::string> escaneo;
  if (const json::Value* e = raiz.Find("escaneo"); e && e->IsString()) escaneo = e->GetString();

  int32_t calidad = 65;
  if (const json::Value* c = raiz.Find("calidad"); c && c->IsNumber()) {
    const std::optional<int32_t> q = c->TryGetInt32();
    if (!q) Fail(FailureKind::Format, "The 'calidad' member must be a whole 32-bit number.");
    calidad = *q;
  }

  const json::Value* plantilla = raiz.Find("plantilla");
  if (!plantilla) Fail(FailureKind::KeyNotFound, "The request has no 'plantilla' member.");

  Leer(salida, ruta, [plantilla] { return Plantilla::DesdeJson(*plantilla); }, escaneo, calidad, propios);
}

}  // namespace

int Servidor() {
  // A request may name the server's own streams (/dev/stdin, /dev/stdout): never its files.
  const std::vector<Identidad> propios = FlujosPropios();
  LectorLineas entrada;
  std::string bytes;
  std::string salida;  // reused by every request
  while (entrada.Siguiente(bytes)) {
    if (bytes.empty()) continue;
    salida.clear();
    try {
      // A valid line, the usual case, is read in place rather than copied.
      const bool valida = json::IsValidUtf8(bytes);
      std::string saneada;
      if (!valida) saneada = json::SanitizeUtf8(bytes);
      Atender(salida, valida ? std::string_view(bytes) : std::string_view(saneada), propios);
    } catch (const std::exception& e) {
      salida.clear();
      EscribirError(salida, "Pedido inválido: " + MensajeDeFallo(e), false);
    } catch (...) {
      salida.clear();
      EscribirError(salida, "Pedido inválido: An unknown failure occurred.", false);
    }
    salida += '\n';
    // Written (and, being unbuffered, flushed) before the next line is read.
    EscribirSalida(salida);
  }
  return 0;
}

}  // namespace omr::app
