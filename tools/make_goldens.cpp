// Writes the golden result documents: every sheet of the golden list painted, read by the built
// program and its answer stored, "ms" masked, under tests/data/golden/. Run through
// tools/make_goldens.sh, never by hand; read every changed file before committing it.
//   build/tests/make_goldens <zelto-omr> <repository root>
// A sheet whose document disagrees with what was painted is reported and its file not written.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "omr/model/Plantilla.h"
#include "tests/support/Goldens.h"

using namespace omr;
using namespace omr::pintor;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_goldens <zelto-omr> <repository root>\n");
    return 2;
  }
  const std::string exe = argv[1], raiz = argv[2];
  int fallos = 0;
  for (const Golden& g : Goldens()) {
    try {
      std::ifstream f(raiz + "/" + g.RutaPlantilla(), std::ios::binary);
      const Plantilla p = Plantilla::DesdeJson(std::string(std::istreambuf_iterator<char>(f), {}));
      const HojaGolden h = g.pintar(p);
      const std::string doc = SinMs(Documento(exe, raiz, g, h));
      const auto d = Discrepancias(p, h, doc);
      if (!d.empty()) {
        ++fallos;
        std::fprintf(stderr, "%s: not written, the reading disagrees with the sheet:\n", g.nombre.c_str());
        for (const std::string& s : d) std::fprintf(stderr, "  %s\n", s.c_str());
        continue;
      }
      std::ofstream o(raiz + "/" + g.RutaGolden(), std::ios::binary | std::ios::trunc);
      o << doc;
      if (!o.flush()) throw std::runtime_error("cannot write " + g.RutaGolden());
      std::printf("%-22s %s\n", g.nombre.c_str(), g.que.c_str());
    } catch (const std::exception& e) {
      ++fallos;
      std::fprintf(stderr, "%s: %s\n", g.nombre.c_str(), e.what());
    }
  }
  return fallos ? 1 : 0;
}
