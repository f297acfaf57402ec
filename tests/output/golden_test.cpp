// The whole result document of each golden sheet, byte for byte ("ms" masked), and what it says
// against what was painted. tools/make_goldens.sh is the only way to change the files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "omr/model/Plantilla.h"
#include "tests/support/Goldens.h"

namespace {

using omr::pintor::Golden;

std::string Archivo(const std::string& ruta) {
  std::ifstream f(std::string(OMR_SOURCE_DIR) + "/" + ruta, std::ios::binary);
  return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string();
}

class GoldenTest : public testing::TestWithParam<Golden> {};

TEST_P(GoldenTest, DocumentIsUnchangedAndAgreesWithThePaintedSheet) {
  const Golden& g = GetParam();
  const std::string esperado = Archivo(g.RutaGolden());
  ASSERT_FALSE(esperado.empty()) << g.RutaGolden() << " is missing: run tools/make_goldens.sh";
  const omr::Plantilla p = omr::Plantilla::DesdeJson(Archivo(g.RutaPlantilla()));
  const omr::pintor::HojaGolden h = g.pintar(p);
  const std::string doc = omr::pintor::SinMs(
      omr::pintor::Documento(std::string(OMR_BINARY_DIR) + "/zelto-omr", OMR_SOURCE_DIR, g, h));

  for (const std::string& d : omr::pintor::Discrepancias(p, h, doc)) ADD_FAILURE() << g.que << ": " << d;
  EXPECT_EQ(doc, esperado) << "the result document of " << g.nombre << " (" << g.que << ") changed";
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenTest, testing::ValuesIn(omr::pintor::Goldens()),
                         [](const testing::TestParamInfo<Golden>& i) { return i.param.nombre; });

// The mask touches the root "ms" value and nothing else.
TEST(SinMs, ReplacesOnlyTheElapsedTime) {
  const struct {
    const char* doc;
    const char* esperado;
  } casos[] = {
      {R"({"ok":true,"motor":"m","version":"v","ms":1234,"result":{"ms":"x"}})",
       R"({"ok":true,"motor":"m","version":"v","ms":0,"result":{"ms":"x"}})"},
      {R"({"ok":true,"ms":0})", R"({"ok":true,"ms":0})"},
      {R"({"ok":false,"error":"e"})", R"({"ok":false,"error":"e"})"},
  };
  for (const auto& c : casos) EXPECT_EQ(omr::pintor::SinMs(c.doc), c.esperado) << c.doc;
}

}  // namespace
