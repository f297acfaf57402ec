// Paints a varied set of sheets, to check that two builds of the reader give the same
// documents: both sample templates and the example one, sizes from 600 to 2600 px, fair to
// rough photos, quarter turns, Exif turns, PNG and JPEG. Deterministic.
//   build/tests/make_sheets <repository root> <output dir> [count]
// Writes <dir>/<n>.png|.jpg and <dir>/<n>.tpl (the template path) for n = 0..count-1.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "omr/model/Plantilla.h"
#include "tests/support/Archivo.h"
#include "tests/support/Azar.h"
#include "tests/support/Foto.h"
#include "tests/support/Pintor.h"

using namespace omr;
using namespace omr::pintor;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_sheets <repository root> <output dir> [count]\n");
    return 2;
  }
  const std::string raiz = argv[1], dir = argv[2];
  const int n = argc > 3 ? std::atoi(argv[3]) : 60;
  const char* plantillas[] = {"tests/data/hoja20.json", "tests/data/hoja60.json", "examples/plantilla.json"};
  const int32_t anchos[] = {600, 900, 1131, 1240, 1600, 2000, 2600};
  try {
    for (int i = 0; i < n; ++i) {
      const std::string tpl = raiz + "/" + plantillas[i % 3];
      std::ifstream f(tpl, std::ios::binary);
      const Plantilla p = Plantilla::DesdeJson(std::string(std::istreambuf_iterator<char>(f), {}));
      const uint64_t semilla = 9000 + static_cast<uint64_t>(i);
      OpcionesHoja o;
      o.ancho = anchos[(i / 3) % 7];
      if (i % 4 != 3) o.codigo = static_cast<int32_t>((semilla * 2654435761u) & 0xFFFF);
      o.crcErroneo = i % 11 == 5;
      MarcarAlAzar(p, semilla, o, i % 2 == 1);
      if (i % 5 == 2) o.Marcar(static_cast<int32_t>(p.blocks.size()) - 1, 1, Marca::Dos(0, 2));
      if (i % 7 == 4) o.Marcar(static_cast<int32_t>(p.blocks.size()) - 1, 2, Marca::Borron(1, 3));
      Hoja h = PintarHoja(p, o);
      // Intensity from none to well past a fair photo.
      h = Fotografiar(h, FotoAlAzar(semilla, (i % 6) * 0.5));
      const int32_t giro = (i % 8) < 4 ? 0 : 90 * ((i % 8) - 4);
      const bool jpg = i % 3 != 0;
      std::vector<uint8_t> bytes;
      if (jpg && giro && i % 2 == 0) {
        bytes = ConOrientacionExif(Jpg(Girar(h, giro).imagen, 80), ExifQueDeshace(giro));
      } else {
        if (giro) h = Girar(h, giro);
        bytes = jpg ? Jpg(h.imagen, 60 + i % 35) : Png(h.imagen);
      }
      const std::string base = dir + "/" + std::to_string(i);
      Guardar(base + (jpg ? ".jpg" : ".png"), bytes);
      std::ofstream(base + ".tpl") << tpl;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
