// The request server from outside: one answer line per non-empty request line, in order.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run_exe.h"

using namespace omr_test;

namespace {

const std::string kPedido = R"({"ok":false,"lectura":false,"error":"Pedido inválido: )";
const std::string kNoImagen = R"({"ok":false,"lectura":true,"error":"No se encontró la imagen."})";
const std::string kRegistro = R"({"ok":false,"lectura":true,"error":"El template no trae marcas de registro."})";

// Encodes a 40 by 30 white RGB image in memory. The callback appends each chunk the encoder hands
// over, so the result is complete however many calls it makes; the last argument is the row
// stride, 120 bytes.
std::string PngBlanco() {
  std::vector<unsigned char> px(40 * 30 * 3, 255);
  std::string bytes;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &bytes, 40, 30, 3, px.data(), 40 * 3);
  return bytes;
}

struct Pedido {
  const char* nombre;
  std::string linea;
  std::string respuesta;  // exact, or a prefix when it ends in the request-error prefix
};

}  // namespace

TEST(Servidor, AnswersEveryLineInOrder) {
  const std::string dir = DirTemporal();
  const std::string png = dir + "/blanco.png";
  Escribir(png, PngBlanco());
  // The empty template has no registration marks, so the answer expected for this request shows
  // that the image was found and the work went on past it.
  const std::string conPng = R"({"imagen":")" + png + R"(","plantilla":{}})";

  // The byte order mark row must stay first, as it tests the very start of the input. Rows with a
  // null imagen tell acceptance from refusal: if the other members are accepted, the answer is the
  // missing image; if not, it is the request error. The last row expects a longer text, which
  // shows that the absent imagen is reported ahead of the bad calidad.
  const std::vector<Pedido> pedidos = {
      {"BOM before the first request", "\xEF\xBB\xBF{\"imagen\":null,\"plantilla\":{}}", kPedido},
      {"white space is not an empty line", "   ", kPedido},
      {"not JSON", "{", kPedido},
      {"invalid UTF-8", "\xFF", kPedido},
      {"empty object lacks imagen", "{}", kPedido},
      {"array", "[]", kPedido},
      {"string", "\"x\"", kPedido},
      {"number", "5", kPedido},
      {"null", "null", kPedido},
      {"imagen as a number", R"({"imagen":5,"plantilla":{}})", kPedido},
      {"imagen null", R"({"imagen":null,"plantilla":{}})", kNoImagen},
      {"no plantilla, missing image too", R"({"imagen":"/no/such.png"})", kPedido},
      {"calidad with a fraction", R"({"imagen":null,"calidad":90.5,"plantilla":{}})", kPedido},
      {"calidad with an exponent", R"({"imagen":null,"calidad":9e1,"plantilla":{}})", kPedido},
      {"calidad past 32 bits", R"({"imagen":null,"calidad":2147483648,"plantilla":{}})", kPedido},
      {"calidad as a string is ignored", R"({"imagen":null,"calidad":"90","plantilla":{}})", kNoImagen},
      {"calidad whole", R"({"imagen":null,"calidad":-0,"plantilla":{}})", kNoImagen},
      {"escaneo of another kind is ignored", R"({"imagen":null,"escaneo":5,"plantilla":{}})", kNoImagen},
      {"last occurrence counts", R"({"imagen":5,"imagen":null,"plantilla":{}})", kNoImagen},
      {"image read, no registration marks", conPng, kRegistro},
      {"imagen checked before everything else", R"({"calidad":1.5})", kPedido + "The request has no 'imagen'"},
  };

  // Mixed line ends, empty lines in between, an unterminated last line.
  const char* finales[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
  std::string entrada;
  // The endings rotate by row: row 2 ends in a lone CR, row 3 in two LFs. The doubled endings
  // insert an empty line that must get no answer, and a row's text must not begin with LF, or it
  // would merge with a preceding CR.
  for (size_t i = 0; i < pedidos.size(); ++i) entrada += pedidos[i].linea + finales[i % 5];
  entrada += R"({"imagen":null,"plantilla":{}})";

  // The image and template options are given along with the server mode and must not add output or
  // change an answer.
  const Corrida r = Correr({"--servidor", "--imagen=x", "--plantilla=y"}, entrada);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.empty()) << r.err;
  const std::vector<std::string> lineas = Lineas(r.out);
  // Fatal, because the loop below indexes lineas by request; the extra one is the unterminated
  // last line.
  ASSERT_EQ(lineas.size(), pedidos.size() + 1) << r.out;
  for (size_t i = 0; i < pedidos.size(); ++i) {
    const Pedido& p = pedidos[i];
    const std::string& l = lineas[i];
    EXPECT_EQ(l.find('\r'), std::string::npos) << p.nombre << ": answers end in LF alone";
    // An expected text that begins with the request error is compared as a prefix, which also
    // covers the row with the longer message. The others must match the whole line.
    if (Empieza(p.respuesta, kPedido)) EXPECT_TRUE(Empieza(l, p.respuesta)) << p.nombre << "\n" << l;
    else EXPECT_EQ(l, p.respuesta) << p.nombre;
  }
  EXPECT_EQ(lineas.back(), kNoImagen) << "an unterminated last line is served";
  std::filesystem::remove_all(dir);
}

TEST(Servidor, TemplateErrorsComeFromTheReading) {
  // Both lines are well-formed requests whose template has the wrong shape: a number, then a block
  // that is not an object. The image is null too, yet the template's error is the one expected, so
  // it takes precedence over the missing image.
  const Corrida r = Correr({"--servidor"}, "{\"imagen\":null,\"plantilla\":5}\n{\"imagen\":null,\"plantilla\":{\"blocks\":[1]}}\n");
  const std::vector<std::string> lineas = Lineas(r.out);
  ASSERT_EQ(lineas.size(), 2u) << r.out;
  for (const std::string& l : lineas)
    EXPECT_TRUE(Empieza(l, R"({"ok":false,"lectura":false,"error":"InvalidOperationException: )"))
        << "a bad inline template is the reading's failure, without the request prefix: " << l;
}

TEST(Servidor, LongLinesAndEmptyInput) {
  const std::string relleno(200000, 'x');
  const std::string largo = R"({"relleno":")" + relleno + R"(","imagen":null,"plantilla":{}})";
  // The first copy ends in CRLF and the second at the end of input, so both ways of finishing a
  // long line are covered. The unknown member relleno must be ignored.
  const Corrida r = Correr({"--servidor"}, largo + "\r\n" + largo);
  EXPECT_EQ(Lineas(r.out), (std::vector<std::string>{kNoImagen, kNoImagen})) << "lines have no length limit";

  const Corrida vacia = Correr({"--servidor"}, "");
  EXPECT_EQ(vacia.status, 0);
  EXPECT_TRUE(vacia.out.empty());
  // Four empty lines: LF, CRLF, CR and CR.
  const Corrida soloVacias = Correr({"--servidor"}, "\n\r\n\r\r");
  EXPECT_TRUE(soloVacias.out.empty()) << "empty lines get no answer";
}

TEST(Servidor, ClosedStdoutKeepsServing) {
  std::string entrada;
  for (int i = 0; i < 50; ++i) entrada += "{\"imagen\":null,\"plantilla\":{}}\n{\n";
  // Each of the 100 requests, half of them malformed, has an answer that cannot be delivered.
  // Correr collects no output in this mode, so the checks rest on the signal, the exit status and
  // standard error.
  const Corrida r = Correr({"--servidor"}, entrada, true);
  EXPECT_EQ(r.senal, 0) << "killed by a signal when nobody reads stdout";
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(Servidor, AThousandMixedRequestsAnswerInOrder) {
  const auto ej = BuscarEjemplo();
  if (!ej) GTEST_SKIP() << "no example sheet in examples/";
  const Corrida cli = Correr({"--imagen=" + ej->hoja, "--plantilla=" + ej->plantilla});
  ASSERT_EQ(cli.status, 0) << cli.out;

  // CR as well as LF ends a request, so both are dropped. In valid JSON a raw line break can only
  // be white space between tokens, so the template's meaning does not change.
  std::string una;  // the template inline must stay on one line
  for (char c : Leer(ej->plantilla))
    if (c != '\n' && c != '\r') una += c;
  // Left without its closing brace so that the rows below can either close it or add another
  // member first.
  const std::string hoja = R"({"imagen":")" + ej->hoja + R"(","plantilla":)" + una;

  struct Tipo {
    std::string linea, respuesta;  // a response ending in ": " is a prefix
  };
  // The order matters, since the loop below picks rows by index: 0 is the good sheet, 1 to 3 are
  // the cheap failures and 4 is the good sheet with an empty scan path. Row 3 is malformed because
  // its outer brace is never closed.
  const std::vector<Tipo> tipos = {
      {hoja + "}", SinMs(cli.out)},
      {R"({"imagen":"/no/such.png","plantilla":{}})", kNoImagen},
      {R"({"imagen":null,"plantilla":[1]})", R"({"ok":false,"lectura":false,"error":"InvalidOperationException: )"},
      {R"({"imagen":null,"plantilla":{})", kPedido},
      {hoja + R"(,"escaneo":""})", R"({"ok":false,"lectura":false,"error":"IOException: )"},
  };
  std::string entrada;
  std::vector<size_t> orden;
  for (size_t i = 0; i < 1000; ++i) {
    // A good sheet every 100 lines keeps the run short; the rest cycle through the failures.
    const size_t t = i % 100 == 0 ? 0 : 1 + i % 3;
    // Row 4 takes over at 50, 150 and so on. For example, i = 0 picks row 0, i = 1 row 2, i = 2
    // row 3, i = 3 row 1 and i = 50 row 4. Storing the choice lets the check below find the
    // expected answer for each line.
    orden.push_back(i % 100 == 50 ? 4 : t);
    entrada += tipos[orden.back()].linea + "\n";
  }
  const Corrida r = Correr({"--servidor"}, entrada);
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> lineas = Lineas(r.out);
  ASSERT_EQ(lineas.size(), 1000u);
  for (size_t i = 0; i < lineas.size(); ++i) {
    const std::string& esperada = tipos[orden[i]].respuesta;
    // A colon and a space at the end mark an open message, as in the request error; whole answers
    // end in a brace. The size test keeps the subtraction from wrapping on a shorter text.
    const bool prefijo = esperada.size() >= 2 && esperada.compare(esperada.size() - 2, 2, ": ") == 0;
    if (prefijo) ASSERT_TRUE(Empieza(lineas[i], esperada)) << "line " << i << ": " << lineas[i];
    else ASSERT_EQ(SinMs(lineas[i]), esperada) << "line " << i << ": the server answers as the command line does";
  }
}
