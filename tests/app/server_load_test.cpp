// The request server under a long mixed stream: one answer per non-empty line, in order, each
// one JSON object, and memory that does not grow with the number of requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "omr/json/Json.h"
#include "tests/app/hoja_chica.h"
#include "tests/app/proceso.h"

using namespace omr_test;

namespace {

// What one answer line must be: exactly `texto`, or (prefijo) begin with it; a result document
// when `texto` is empty.
struct Esperado {
  std::string texto;
  bool prefijo = false;
};

// This and the next constant are whole answer lines, compared for equality. The two after them
// stop inside the error text, so they only work in entries whose prefijo is true.
const std::string kNoImagen = R"({"ok":false,"lectura":true,"error":"No se encontró la imagen."})";
const std::string kSinRegistro = R"({"ok":false,"lectura":true,"error":"El template no trae marcas de registro."})";
const std::string kPedido = R"({"ok":false,"lectura":false,"error":"Pedido inválido: )";
// Leaves the message open: an answer with both flags false matches whatever its error text says.
const std::string kInesperado = R"({"ok":false,"lectura":false,"error":")";

// Zeroes the digits after the first "ms": key so that two readings of one sheet compare equal:
// "ms":137, becomes "ms":0,. A document without the key comes back unchanged, which lets error
// lines pass through too.
std::string SinMs(std::string doc) {
  const std::string clave = "\"ms\":";
  const size_t i = doc.find(clave);
  if (i == std::string::npos) return doc;
  size_t j = i + clave.size();
  while (j < doc.size() && doc[j] >= '0' && doc[j] <= '9') ++j;
  return doc.replace(i + clave.size(), j - i - clave.size(), "0");
}

// The directory and the rendered sheet are static and made once for the suite, since the requests
// embed the sheet's path and both server runs must read the same image.
class Carga : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = DirTemporal();
    hoja_ = dir_ + "/hoja.png";
    Guardar(hoja_, Texto(omr::pintor::Png(HojaChica())));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  // n request lines of a fixed mix, one of them 8 MB long, with their expected answers.
  static std::string Mezcla(int n, std::vector<Esperado>& esperado) {
    // The template is spliced into request lines as it is, so it must contain no line break; one
    // would split a request in two and shift every later answer.
    const std::string plantilla = PlantillaChica();
    const std::string buena = R"({"imagen":")" + hoja_ + R"(","plantilla":)" + plantilla + "}";
    const std::string sinImagen = R"({"imagen":")" + dir_ + R"(/no/hay.png","plantilla":)" + plantilla + "}";
    std::string in;
    // Adds the line and its expected answer together, so entry k of esperado belongs to the k-th
    // non-empty line. Input added without going through here must produce no answer.
    auto linea = [&](const std::string& l, const char* fin, Esperado e) {
      in += l;
      in += fin;
      esperado.push_back(std::move(e));
    };
    for (int i = 0; i < n; ++i) {
      // The 8 MiB line replaces whatever the mix has at the midpoint. Each run carries exactly
      // one, so its buffer raises the peak of the short and the long run alike and drops out of
      // their comparison.
      if (i == n / 2) {
        linea(R"({"imagen":null,"relleno":")" + std::string(8 << 20, 'x') + R"(","plantilla":)" + plantilla + "}", "\n",
              {kNoImagen});
        continue;
      }
      // Ten steps yield nine answers, because case 4 adds blank lines only: 200 steps expect 180
      // answers and 2000 expect 1800.
      switch (i % 10) {
        case 0:
          // One good sheet every 40 lines keeps the run short.
          if (i % 40 == 0) linea(buena, "\n", {""});
          else linea(sinImagen, "\r\n", {kNoImagen});
          break;
        case 1: linea(sinImagen, "\n", {kNoImagen}); break;
        case 2: linea(R"({"imagen":)", "\n", {kPedido, true}); break;
        case 3: linea(R"({"imagen":")" + hoja_ + R"(","plantilla":5})", "\r\n", {kInesperado, true}); break;
        case 4: in += "\n\r\n\r"; break;  // blank lines: no answers
        // Ends in a lone CR. The next line must not start with LF, or the two would read as one
        // CRLF; case 6 starts with a space.
        case 5: linea(R"({"imagen":")" + hoja_ + R"(","plantilla":{}})", "\r", {kSinRegistro}); break;
        case 6: linea("   ", "\n", {kPedido, true}); break;
        case 7: linea(R"({"plantilla":{}})", "\r\n", {kPedido, true}); break;
        case 8: linea(R"({"imagen":")" + hoja_ + R"(","plantilla":{},"calidad":9e1})", "\n", {kPedido, true}); break;
        case 9: linea("[1,2,3]", "\n", {kPedido, true}); break;
      }
    }
    return in;
  }

  struct Carrera {
    Corrida c;
    std::vector<Esperado> esperado;
  };
  static Carrera Servir(int n) {
    Carrera r;
    Opciones o;
    o.entrada = Mezcla(n, r.esperado);
    // Ejecutar multiplies this by kLento, so a sanitizer build gets 480 seconds.
    o.limite = 60;
    r.c = Ejecutar({"--servidor"}, o);
    return r;
  }

  // Every answer line checked against its request; the result documents must all be the same
  // reading as the command line's.
  static void Revisar(const Carrera& r, const std::string& documento) {
    const Corrida& c = r.c;
    ASSERT_FALSE(c.colgado);
    ASSERT_EQ(c.senal, 0);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_TRUE(c.entradaCompleta);
    // The loop below relies on this. Without a final line feed, find would return npos, and j + 1
    // would wrap to 0 and send i back to the start of the output.
    ASSERT_TRUE(c.out.empty() || c.out.back() == '\n') << "the last answer lacks its line feed";

    size_t i = 0, k = 0;
    while (i < c.out.size()) {
      const size_t j = c.out.find('\n', i);
      const std::string l = c.out.substr(i, j - i);
      i = j + 1;
      // Must come before the lookup, which would otherwise read past the end of esperado when
      // there are surplus answers.
      ASSERT_LT(k, r.esperado.size()) << "more answers than requests; extra: " << l.substr(0, 200);
      const Esperado& e = r.esperado[k];
      const std::string donde = "answer " + std::to_string(k) + ": " + l.substr(0, 200);
      // Parsing matters most for the entries checked by prefix, where nothing else looks at the
      // rest of the line.
      EXPECT_NO_THROW(omr::json::Document::Parse(l)) << donde;
      if (e.texto.empty()) {
        EXPECT_EQ(SinMs(l), documento) << donde;
      } else if (e.prefijo) {
        EXPECT_EQ(l.compare(0, e.texto.size(), e.texto), 0) << donde;
      } else {
        EXPECT_EQ(l, e.texto) << donde;
      }
      ++k;
    }
    // The loop catches surplus answers; this catches missing ones.
    EXPECT_EQ(k, r.esperado.size()) << "answers for " << r.esperado.size() << " non-empty lines";
  }

  static std::string dir_, hoja_;
};

std::string Carga::dir_, Carga::hoja_;

}  // namespace

TEST_F(Carga, TwoThousandMixedRequestsGetTheirAnswersInOrderWithinBoundedMemory) {
  const std::string plantilla = dir_ + "/plantilla.json";
  Guardar(plantilla, PlantillaChica());
  // The command line reads the same sheet and template once, giving the reference document for the
  // good requests in both server runs.
  const Corrida linea = Ejecutar({"--imagen=" + hoja_, "--plantilla=" + plantilla});
  ASSERT_EQ(linea.status, 0) << linea.out.substr(0, 300);
  const std::string documento = SinMs(linea.out);

  const Carrera corta = Servir(200);
  Revisar(corta, documento);
  const Carrera larga = Servir(2000);
  Revisar(larga, documento);

  // Placed after both calls to Revisar, so a sanitizer build still checks every answer and skips
  // only the memory limits.
  if (kSanitizado) GTEST_SKIP() << "peak memory is the sanitizer's, not the program's";
  // picoKb is in KiB, so the allowance is 8 MiB. Spread over the 1800 additional steps, that is
  // about 4.5 KiB each; memory retained beyond that per step fails the test.
  EXPECT_LT(larga.c.picoKb, corta.c.picoKb + 8 * 1024)
      << "peak resident memory grew from " << corta.c.picoKb << " KiB (200 requests) to " << larga.c.picoKb
      << " KiB (2000 requests)";
  EXPECT_LT(larga.c.picoKb, 256 * 1024) << "peak resident memory " << larga.c.picoKb << " KiB";
  std::printf("peak %ld KiB after 200 requests, %ld KiB after 2000; %.2f s for 2000\n", corta.c.picoKb,
              larga.c.picoKb, larga.c.segundos);
}
