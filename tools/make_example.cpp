// Paints the example sheet that tools/demo.sh reads: the example template filled in by a
// student and scanned on tinted paper. Run from the repository root:
//   build/tests/make_example [examples/plantilla.json] [examples/hoja.png]
// It prints what was painted, so the reader's answer can be checked against it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "omr/model/Plantilla.h"
#include "tests/support/Archivo.h"
#include "tests/support/Foto.h"
#include "tests/support/Pintor.h"

using namespace omr;
using namespace omr::pintor;

namespace {

const char* Estado(VerdadPregunta::Estado e) {
  switch (e) {
    case VerdadPregunta::Estado::Blanco: return "blank";
    case VerdadPregunta::Estado::Una: return "one";
    case VerdadPregunta::Estado::Dos: return "two";
    case VerdadPregunta::Estado::BorronMasUna: return "erased+one";
  }
  return "?";
}

int32_t Bloque(const Plantilla& p, const std::string& nombre) {
  for (size_t i = 0; i < p.blocks.size(); ++i)
    if (p.blocks[i].name == nombre) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string entrada = argc > 1 ? argv[1] : "examples/plantilla.json";
  const std::string salida = argc > 2 ? argv[2] : "examples/hoja.png";
  try {
    std::ifstream f(entrada, std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", entrada.c_str());
      return 1;
    }
    const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const Plantilla p = Plantilla::DesdeJson(texto);

    OpcionesHoja o;
    o.ancho = 1240;  // A4 at 150 dpi
    o.codigo = 4242;
    MarcarAlAzar(p, 2026, o);
    // A few of the things students do, on the first answer block.
    if (const int32_t b = Bloque(p, "respuestas_1"); b >= 0) {
      o.Marcar(b, 3, Marca{});
      o.Marcar(b, 6, Marca::Dos(0, 2));
      o.Marcar(b, 9, Marca::Borron(1, 3));
      o.Marcar(b, 12, Marca::Palomita(2));
      o.Marcar(b, 15, Marca::Llena(4, 110));
    }

    Foto foto;
    foto.tinte = 0xFBF7EC;
    foto.desenfoque = 0.5;  // a scan, slightly soft: PNG keeps it to a few hundred KB
    const Hoja hoja = Fotografiar(PintarHoja(p, o), foto);
    Guardar(salida, Png(hoja.imagen));

    std::printf("%s: %d x %d, code %d\n", salida.c_str(), hoja.imagen.W(), hoja.imagen.H(), *hoja.codigo);
    for (const auto& q : hoja.preguntas) {
      std::string marcadas;
      for (const auto& m : q.marcadas) marcadas += (marcadas.empty() ? "" : "|") + m;
      std::printf("%s %d: %s %s\n", p.blocks[q.bloque].name.c_str(), q.numero, Estado(q.estado), marcadas.c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
