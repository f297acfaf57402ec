// docs/template.md stays honest: every ```json block in it is a whole template that the template
// reader accepts, with the four registration marks a reading needs, that reads a sheet painted from
// it back as painted, and the block annotated as examples/plantilla.json is that file byte for
// byte (its final line feed included). Fragments of templates or of results in the document use
// other fences (```jsonc, ```text).
#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/model/Plantilla.h"
#include "tests/support/Archivo.h"
#include "tests/support/Diferencias.h"
#include "tests/support/Pintor.h"

namespace {

std::string Archivo(const std::string& ruta) {
  std::ifstream f(std::string(OMR_SOURCE_DIR) + "/" + ruta, std::ios::binary);
  EXPECT_TRUE(f.is_open()) << ruta << " cannot be read";
  return std::string(std::istreambuf_iterator<char>(f), {});
}

struct BloqueJson {
  int linea = 0;        // line of the opening fence, from 1
  bool anotado = false;  // preceded by the example's marker line
  std::string texto;     // every line of the block, each with its line feed
};

constexpr const char* kMarca = "<!-- example: examples/plantilla.json -->";

// The ```json blocks of a Markdown text; the fence must be exactly ```json, so ```jsonc is not
// one. An unclosed block keeps its line negated, so that the test names it.
std::vector<BloqueJson> BloquesJson(const std::string& md) {
  std::vector<BloqueJson> out;
  std::istringstream in(md);
  std::string linea, anterior;
  bool dentro = false;
  for (int n = 1; std::getline(in, linea); ++n) {
    if (dentro) {
      if (linea == "```") dentro = false;
      else out.back().texto += linea + "\n";
    } else if (linea == "```json") {
      out.push_back({n, anterior == kMarca, ""});
      dentro = true;
    }
    anterior = linea;
  }
  if (dentro) out.back().linea = -out.back().linea;
  return out;
}

TEST(TemplateDoc, EveryJsonBlockIsATemplateTheReaderAccepts) {
  const std::vector<BloqueJson> bloques = BloquesJson(Archivo("docs/template.md"));
  ASSERT_FALSE(bloques.empty()) << "docs/template.md has no ```json block";
  for (const BloqueJson& b : bloques) {
    SCOPED_TRACE("the ```json block opened at line " + std::to_string(b.linea) + " of docs/template.md");
    ASSERT_GT(b.linea, 0) << "the block is never closed";
    try {
      const omr::Plantilla p = omr::Plantilla::DesdeJson(b.texto);
      EXPECT_GE(p.registration.size(), 4u) << "a reading fails without four registration marks";
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the template reader refuses it: " << e.what();
    }
  }
}

// A user who copies a template from the document and prints its sheet gets it read right: a few
// marks and blanks on every block, painted and read back, with no sheet-level item.
TEST(TemplateDoc, EveryTemplateReadsItsPaintedSheet) {
  uint64_t semilla = 17;
  for (const BloqueJson& b : BloquesJson(Archivo("docs/template.md"))) {
    SCOPED_TRACE("the ```json block opened at line " + std::to_string(b.linea) + " of docs/template.md");
    const omr::Plantilla p = omr::Plantilla::DesdeJson(b.texto);
    omr::pintor::OpcionesHoja o;
    omr::pintor::MarcarAlAzar(p, semilla++, o, true);
    if (p.codigo) o.codigo = 4242;
    const omr::pintor::Hoja h = omr::pintor::PintarHoja(p, o);
    const omr::Resultado r = omr::OmrReader().Leer(omr::pintor::Png(h.imagen), p);
    EXPECT_EQ(omr::pintor::Diferencias(p, h, r), "") << "the painted sheet is read otherwise";
    EXPECT_EQ(omr::pintor::ItemsDeHoja(r), std::vector<std::string>{}) << "the painted sheet is flagged";
    if (p.codigo) {
      EXPECT_EQ(r.Codigo.Id, 4242) << "the printed code is not read";
    }
  }
}

TEST(TemplateDoc, AnnotatedExampleIsExamplesPlantillaJson) {
  int anotados = 0;
  for (const BloqueJson& b : BloquesJson(Archivo("docs/template.md"))) {
    if (!b.anotado) continue;
    ++anotados;
    EXPECT_EQ(b.texto, Archivo("examples/plantilla.json"))
        << "the block at line " << b.linea << " of docs/template.md differs from examples/plantilla.json";
  }
  EXPECT_EQ(anotados, 1) << "exactly one ```json block must follow the line " << kMarca;
}

}  // namespace
