#pragma once
// The front end: mode choice, the one-sheet run, the error object and the request server.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "omr/model/Plantilla.h"

namespace omr::app {

// Builds the template of one reading; called first thing inside the reading's failure guard.
using CargadorPlantilla = std::function<Plantilla()>;

// The top-level entry: arguments without the program path -> exit status.
int Programa(const std::vector<std::string>& args);

// The value of the first argument "--<nombre>=<value>"; none when no argument has that prefix.
std::optional<std::string> Opcion(const std::vector<std::string>& args, std::string_view nombre);

// The scan quality of a "calidad" text: 65 unless it is a decimal 32-bit number.
int32_t Calidad(const std::optional<std::string>& texto);

// One reading: appends exactly one answer (result document or error object) to salida and
// returns 0, 1 (unexpected failure) or 2 (reading failure). Never throws for the reading.
// An image or scan path naming a file of `vedados` is an unexpected failure.
int Leer(std::string& salida, const std::string& imagen, const CargadorPlantilla& cargar,
         const std::optional<std::string>& escaneo, int32_t calidad, std::span<const Identidad> vedados = {});

// Appends {"ok":false,"lectura":<lectura>,"error":<mensaje>}; does not empty salida.
void EscribirError(std::string& salida, std::string_view mensaje, bool lectura);

// The short kind name of a failure (one identifier) and its message.
std::string NombreDeFallo(const std::exception& e);
std::string MensajeDeFallo(const std::exception& e);

// Serves one JSON request per line of standard input until it ends; returns 0.
int Servidor();

}  // namespace omr::app
