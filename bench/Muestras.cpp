/*
 * Paints the benchmark sheets and keeps each one with its template, so that the same bytes can be
 * measured in memory or written to disk. Pintar does the work: it loads a template, marks and
 * paints a sheet, adds photo defects, turns it if asked and encodes it. The public getters call it
 * with fixed sizes and seeds and hold the result in function-local statics, so each sample is
 * painted once and the returned reference stays valid until the program exits. EscribirMuestras
 * goes through the same getters, which paints whatever has not been used yet.
 */
#include "bench/Muestras.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/Archivo.h"
#include "tests/support/Foto.h"
#include "tests/support/Pintor.h"

namespace omr::bench {
namespace {

std::string LeerTexto(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + ruta);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A filled-in sheet with a code, a few blanks, and the defects of a fair photo that keep
// its size: tint, light fall-off, a small tilt, blur and sensor noise.
Muestra Pintar(const std::string& plantilla, int32_t ancho, int32_t alto, int32_t giro, bool png, uint64_t semilla) {
  Muestra m;
  m.plantilla = plantilla;
  m.textoPlantilla = LeerTexto(std::string(OMR_SOURCE_DIR) + "/tests/data/" + plantilla);
  m.p = Plantilla::DesdeJson(m.textoPlantilla);

  pintor::OpcionesHoja o;
  o.ancho = ancho;
  o.alto = alto;
  o.codigo = 4242;
  // Fills the marks into o from the seed, so it has to run before PintarHoja, which draws from o.
  pintor::MarcarAlAzar(m.p, semilla, o, true);
  pintor::Hoja h = pintor::PintarHoja(m.p, o);

  pintor::Foto f;
  f.tinte = 0xF8F2E6;
  // The png flag chooses more than the encoding: every defect set from it is milder, as from a
  // scanner instead of a phone.
  f.luz = png ? 0.03 : 0.12;
  f.luzGrados = 30;
  f.rotacion = png ? 0.3 : 0.8;
  f.desenfoque = png ? 0.4 : 0.7;
  f.ruido = png ? 2 : 4;
  f.semilla = semilla;
  h = pintor::Fotografiar(h, f);
  if (giro) h = pintor::Girar(h, giro);

  // Taken after the turn, so a quarter turn swaps them: 3000 x 4000 painted becomes w 4000, h
  // 3000.
  m.w = h.imagen.W();
  m.h = h.imagen.H();
  m.datos = png ? pintor::Png(h.imagen) : pintor::Jpg(h.imagen, 90);
  return m;
}

// Cuts at the first dot: "hoja60.json" gives "hoja60"; a name without a dot comes back whole.
std::string Base(const std::string& plantilla) { return plantilla.substr(0, plantilla.find('.')); }

}  // namespace

const Muestra& Jpg1600(int32_t preguntas) {
  // Portrait A4 aspect, the longer side exactly 1600.
  static const Muestra m60 = [] {
    // 1600 divided by the square root of 2 is about 1131.4, hence the width of 1131.
    Muestra m = Pintar("hoja60.json", 1131, 1600, 0, false, 60);
    m.archivo = "hoja60_1600.jpg";
    return m;
  }();
  if (preguntas == 60) return m60;
  static const Muestra m20 = [] {
    Muestra m = Pintar("hoja20.json", 1131, 1600, 0, false, 20);
    m.archivo = "hoja20_1600.jpg";
    return m;
  }();
  // Any count other than 60 gets the hoja20 sheet.
  return m20;
}

const Muestra& Jpg4000x3000() {
  // Painted upright at 3000 x 4000 and turned a quarter: the camera was held sideways.
  static const Muestra m = [] {
    Muestra r = Pintar("hoja60.json", 3000, 4000, 90, false, 4000);
    r.archivo = "hoja60_4000x3000.jpg";
    return r;
  }();
  return m;
}

const Muestra& Png2480x3508() {
  static const Muestra m = [] {
    Muestra r = Pintar("hoja60.json", 2480, 3508, 0, true, 300);
    r.archivo = "hoja60_2480x3508.png";
    return r;
  }();
  return m;
}

void EscribirMuestras(const std::string& dir) {
  for (const Muestra* m : {&Jpg1600(60), &Jpg1600(20), &Jpg4000x3000(), &Png2480x3508()}) {
    pintor::Guardar(dir + "/" + m->archivo, m->datos);
    const std::string t = dir + "/" + m->plantilla;
    // Three of the samples share hoja60.json, so that file is written three times with the same
    // text.
    pintor::Guardar(t, std::span(reinterpret_cast<const uint8_t*>(m->textoPlantilla.data()), m->textoPlantilla.size()));
    std::printf("%s %dx%d %zu bytes %s\n", m->archivo.c_str(), m->w, m->h, m->datos.size(), Base(m->plantilla).c_str());
  }
}

}  // namespace omr::bench
