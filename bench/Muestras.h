#pragma once
// The sheets every benchmark reads: both sample templates painted by the test painter, as a
// phone photo or a scan would deliver them. Painted on first use, in memory only.
#include <cstdint>
#include <string>
#include <vector>

#include "omr/model/Plantilla.h"

namespace omr::bench {

struct Muestra {
  std::string archivo;        // file name when written out
  std::string plantilla;      // template file name
  std::string textoPlantilla; // template JSON text
  Plantilla p;
  std::vector<uint8_t> datos; // the image file's bytes
  int32_t w = 0, h = 0;       // its decoded size
};

// A JPEG whose longer side is 1600 px (not scaled on loading), of hoja60 or hoja20.
const Muestra& Jpg1600(int32_t preguntas);
// A 4000 x 3000 phone photo of a hoja60 sheet, held sideways (no Exif turn).
const Muestra& Jpg4000x3000();
// A 2480 x 3508 PNG: hoja60 scanned at 300 dpi.
const Muestra& Png2480x3508();

// Every sample, and its template, into dir (which must exist). Prints one line per file.
void EscribirMuestras(const std::string& dir);

}  // namespace omr::bench
