// The one-sheet run shared by the command line and the server, and the error object.
#include <chrono>
#include <new>
#include <system_error>

#include "app/console.h"
#include "app/program.h"
#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "omr/json/Writer.h"
#include "omr/output/LecturaJson.h"

namespace omr::app {
namespace {

// Elapsed time in whole 100-ns ticks (truncated), then milliseconds rounded half away from zero.
int32_t Milisegundos(std::chrono::steady_clock::duration d) {
  using Tick = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  // The cast drops the part below one tick: 12,499,999 ns is 124,999 ticks, or 12.4999 ms, and
  // gives 12; 12,500,000 ns is 125,000 ticks, or 12.5 ms, and gives 13.
  const int64_t ticks = std::chrono::duration_cast<Tick>(d).count();
  return Round(static_cast<double>(ticks) / 10000.0);
}

}  // namespace

// Failure is tested first because it carries its own kind name; the standard exceptions are mapped
// by type. A length_error counts as memory because strings and vectors throw it when asked to grow
// past their maximum size. A plain runtime_error matches none of the tests and ends as
// "Exception".
std::string NombreDeFallo(const std::exception& e) {
  if (auto* f = dynamic_cast<const Failure*>(&e)) return f->KindName();
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "OutOfMemoryException";
  if (dynamic_cast<const std::system_error*>(&e)) return "IOException";
  if (dynamic_cast<const std::invalid_argument*>(&e)) return "ArgumentException";
  if (dynamic_cast<const std::out_of_range*>(&e)) return "ArgumentOutOfRangeException";
  if (dynamic_cast<const std::overflow_error*>(&e) || dynamic_cast<const std::range_error*>(&e))
    return "OverflowException";
  return "Exception";
}

std::string MensajeDeFallo(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "Insufficient memory to continue the execution of the program.";
  return e.what();
}

// Adds no line end: the server appends its own, and the command line writes none.
void EscribirError(std::string& salida, std::string_view mensaje, bool lectura) {
  json::Writer w(salida);
  w.StartObject();
  w.Name("ok");
  w.Bool(false);
  w.Name("lectura");
  w.Bool(lectura);
  w.Name("error");
  w.String(mensaje);
  w.EndObject();
}

int Leer(std::string& salida, const std::string& imagen, const CargadorPlantilla& cargar,
         const std::optional<std::string>& escaneo, int32_t calidad, std::span<const Identidad> vedados) {
  try {
    // The template first, so its failure wins over a missing image.
    const Plantilla p = cargar();
    // An empty path also stops here, so a request whose "imagen" is null ends as a reading failure
    // with status 2, not as an IO failure.
    if (!ExisteArchivo(imagen)) throw OmrException("No se encontró la imagen.");
    const std::string archivo = LeerArchivo(imagen, vedados);
    // A view into archivo, not a copy: archivo must stay alive and unchanged while the reader uses
    // it.
    const std::span<const uint8_t> datos(reinterpret_cast<const uint8_t*>(archivo.data()), archivo.size());

    // The clock covers the engine alone; parsing the template, reading the file and writing the
    // scan are left out of ms.
    const auto t0 = std::chrono::steady_clock::now();
    OmrReader lector;
    const Resultado r = lector.Leer(datos, p);
    const int32_t ms = Milisegundos(std::chrono::steady_clock::now() - t0);

    // Written before the result, so a scan that cannot be saved turns the whole answer into an
    // error with status 1, even though the sheet was read.
    if (escaneo) EscribirArchivo(*escaneo, lector.EscaneoJpg(calidad), vedados);

    json::Writer w(salida);
    LecturaJson::Escribir(w, r, lector.diag, ms);
    return 0;
  } catch (const OmrException& e) {
    // The writer may have appended part of a result before the failure; without this the error
    // object would follow a broken document.
    salida.clear();
    EscribirError(salida, e.what(), true);
    return 2;
  } catch (const std::exception& e) {
    salida.clear();
    EscribirError(salida, NombreDeFallo(e) + ": " + MensajeDeFallo(e), false);
    return 1;
  } catch (...) {
    salida.clear();
    EscribirError(salida, "Exception: An unknown failure occurred.", false);
    return 1;
  }
}

}  // namespace omr::app
