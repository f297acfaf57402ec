// The command line as a user sees it: exact answers, exit statuses, nothing on stderr.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/run_exe.h"

using namespace omr_test;

namespace {

const std::string kFaltan = R"({"ok":false,"lectura":false,"error":"Faltan --imagen o --plantilla."})";

// The message is pasted in without escaping, so it must hold no quote, backslash or control
// character. With lectura true the cases below expect status 2, with false status 1.
std::string Error(const std::string& mensaje, bool lectura) {
  return std::string(R"({"ok":false,"lectura":)") + (lectura ? "true" : "false") + R"(,"error":")" + mensaje + "\"}";
}

// A small white PNG: decodes fine, so only the template can stop the reading.
std::string PngBlanco(int w, int h) {
  // Three bytes per pixel, all 255. The cast widens w before the multiplication, so the size is
  // not computed in int.
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3, 255);
  std::string bytes;
  // The callback appends because the encoder may deliver the file in several pieces.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &bytes, w, h, 3, px.data(), w * 3);
  return bytes;
}

// Files that the cases refer to by name.
class LineaDeOrdenes : public ::testing::Test {
 protected:
  // Each test gets its own directory, so a scan written by one cannot satisfy another. The
  // fixtures fail at different stages: vacia.json and bom.json hold no JSON value, mala.json
  // parses but its block is a number instead of an object, and objeto.json loads as a template
  // without registration marks.
  void SetUp() override {
    dir = DirTemporal();
    Escribir(dir + "/vacia.json", "");
    Escribir(dir + "/bom.json", "\xEF\xBB\xBF");
    Escribir(dir + "/objeto.json", "{}");
    Escribir(dir + "/bom_objeto.json", "\xEF\xBB\xBF{}");
    Escribir(dir + "/mala.json", "{\"blocks\":[1]}");
    Escribir(dir + "/texto.png", "hola mundo");
    Escribir(dir + "/vacio.png", "");
    Escribir(dir + "/blanco.png", PngBlanco(40, 30));
    std::filesystem::create_directory(dir + "/carpeta");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string P(const std::string& nombre) const { return dir + "/" + nombre; }
  std::string dir;
};

// One run of the program: nombre only labels failures, args is the whole command line.
struct Caso {
  const char* nombre;
  std::vector<std::string> args;
  std::string out;  // exact answer; a trailing '*' means "begins with"
  int status;
};

// Checks status, silent stderr and the answer. The '*' form serves messages whose tail depends on
// the system or the parser: "IOException: *" accepts any text after the blank, but the answer must
// still end in '}' with nothing behind it.
void Comprobar(const Caso& c) {
  const Corrida r = Correr(c.args);
  EXPECT_EQ(r.status, c.status) << c.nombre << "\n" << r.out;
  EXPECT_TRUE(r.err.empty()) << c.nombre << ": stderr must stay silent: " << r.err;
  if (!c.out.empty() && c.out.back() == '*') {
    EXPECT_TRUE(Empieza(r.out, c.out.substr(0, c.out.size() - 1))) << c.nombre << "\n" << r.out;
    EXPECT_EQ(r.out.back(), '}') << c.nombre << ": no line end after the answer";
  } else {
    EXPECT_EQ(r.out, c.out) << c.nombre;
  }
}

}  // namespace

TEST_F(LineaDeOrdenes, VersionAndUsage) {
  // The version line ends in CRLF, whereas the JSON answers carry no line end at all.
  const std::string version = "2026.10.16b\r\n";
  const std::vector<Caso> casos = {
      {"version alone", {"--version"}, version, 0},
      {"version wins over the server", {"--servidor", "--version"}, version, 0},
      {"version wins over options", {"--imagen=x", "--plantilla=y", "--version"}, version, 0},
      {"no arguments", {}, kFaltan, 1},
      {"--version=1 is no flag", {"--version=1"}, kFaltan, 1},
      {"flags are case-sensitive", {"--VERSION"}, kFaltan, 1},
      {"option and value as two arguments", {"--imagen", "a.png", "--plantilla=" + P("objeto.json")}, kFaltan, 1},
      {"plantilla missing", {"--imagen=" + P("blanco.png")}, kFaltan, 1},
  };
  for (const Caso& c : casos) Comprobar(c);
}

// The cases also pin the order of the checks. The template is loaded before the image is looked
// at, so mala.json with a missing image reports the template; the image is decoded before the
// registration marks are missed, so an empty image reports itself even with objeto.json.
TEST_F(LineaDeOrdenes, TemplateAndImageFailures) {
  const std::string registro = Error("El template no trae marcas de registro.", true);
  const std::string noImagen = Error("No se encontró la imagen.", true);
  const std::vector<Caso> casos = {
      {"empty plantilla path", {"--imagen=x", "--plantilla="},
       R"({"ok":false,"lectura":false,"error":"No se pudo abrir la plantilla: *)", 1},
      {"missing template file", {"--imagen=x", "--plantilla=" + P("no.json")},
       R"({"ok":false,"lectura":false,"error":"No se pudo abrir la plantilla: *)", 1},
      {"template is a directory", {"--imagen=x", "--plantilla=" + P("carpeta")},
       R"({"ok":false,"lectura":false,"error":"No se pudo abrir la plantilla: *)", 1},
      {"empty template file", {"--imagen=" + P("blanco.png"), "--plantilla=" + P("vacia.json")},
       R"({"ok":false,"lectura":false,"error":"JsonException: *)", 1},
      {"template of only a BOM", {"--imagen=" + P("blanco.png"), "--plantilla=" + P("bom.json")},
       R"({"ok":false,"lectura":false,"error":"JsonException: *)", 1},
      {"bad template wins over a missing image", {"--imagen=" + P("no.png"), "--plantilla=" + P("mala.json")},
       R"({"ok":false,"lectura":false,"error":"InvalidOperationException: *)", 1},
      {"empty imagen", {"--imagen=", "--plantilla=" + P("objeto.json")}, noImagen, 2},
      {"missing image", {"--imagen=" + P("no.png"), "--plantilla=" + P("objeto.json")}, noImagen, 2},
      {"image is a directory", {"--imagen=" + P("carpeta"), "--plantilla=" + P("objeto.json")}, noImagen, 2},
      {"not an image", {"--imagen=" + P("texto.png"), "--plantilla=" + P("objeto.json")},
       Error("Formato no soportado (usa JPG o PNG).", true), 2},
      {"image that cannot be read", {"--imagen=/proc/self/mem", "--plantilla=" + P("objeto.json")},
       R"({"ok":false,"lectura":false,"error":"IOException: *)", 1},
      {"empty image", {"--imagen=" + P("vacio.png"), "--plantilla=" + P("objeto.json")},
       Error("El archivo no es una imagen válida.", true), 2},
      {"no registration marks", {"--imagen=" + P("blanco.png"), "--plantilla=" + P("objeto.json")}, registro, 2},
      {"a BOM before the template is honoured",
       {"--imagen=" + P("blanco.png"), "--plantilla=" + P("bom_objeto.json")}, registro, 2},
      {"first option wins",
       {"--plantilla=" + P("objeto.json"), "--imagen=" + P("blanco.png"), "--plantilla=" + P("no.json"),
        "--imagen=" + P("no.png")},
       registro, 2},
  };
  for (const Caso& c : casos) Comprobar(c);
}

// blanco.png decodes and objeto.json loads, so the run gets as far as the missing registration
// marks and stops there with the scan path already given.
TEST_F(LineaDeOrdenes, NoScanFileAfterAFailedReading) {
  const Corrida r = Correr({"--imagen=" + P("blanco.png"), "--plantilla=" + P("objeto.json"), "--escaneo=" + P("s.jpg")});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(std::filesystem::exists(P("s.jpg"))) << "a failed reading must not write the scan";
}

TEST_F(LineaDeOrdenes, ClosedStdoutIsNoFailure) {
  // One case for each exit status: 0 for the version, 1 for the usage error, 2 for a failed
  // reading. The status must be the same as when the answer can be delivered.
  const std::vector<std::pair<std::vector<std::string>, int>> casos = {
      {{"--version"}, 0}, {{}, 1}, {{"--imagen=" + P("blanco.png"), "--plantilla=" + P("objeto.json")}, 2}};
  for (const auto& [args, status] : casos) {
    const Corrida r = Correr(args, "", true);
    EXPECT_EQ(r.senal, 0) << "killed by a signal when nobody reads stdout";
    EXPECT_EQ(r.status, status);
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

TEST_F(LineaDeOrdenes, ReadsTheExampleSheet) {
  const auto ej = BuscarEjemplo();
  if (!ej) GTEST_SKIP() << "no example sheet in examples/";
  const std::vector<std::string> base = {"--imagen=" + ej->hoja, "--plantilla=" + ej->plantilla};

  // The run without a scan is the reference that the answers of the scan runs are compared with.
  const Corrida r = Correr(base);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_TRUE(Empieza(r.out, R"({"ok":true,"motor":"cs","version":"2026.10.16b","ms":)")) << r.out;
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '}') << "no line end after the document";

  // Runs the sheet once with a scan and returns the JPEG bytes. "none" leaves --calidad out
  // altogether, which keeps it apart from "", where the option is given with an empty value.
  auto escaneo = [&](const std::string& calidad) {
    std::vector<std::string> args = base;
    args.push_back("--escaneo=" + P("s.jpg"));
    if (calidad != "none") args.push_back("--calidad=" + calidad);
    const Corrida c = Correr(args);
    // The elapsed time differs from run to run, so the answers are compared through SinMs.
    EXPECT_EQ(SinMs(c.out), SinMs(r.out)) << "the scan must not change the answer (calidad " << calidad << ")";
    const std::string jpg = Leer(P("s.jpg"));
    // Without the removal, a later run that wrote no scan would pass on the file left by this one.
    std::filesystem::remove(P("s.jpg"));
    EXPECT_EQ(jpg.substr(0, 2), "\xFF\xD8") << "calidad " << calidad;
    return jpg;
  };
  const std::string q65 = escaneo("none"), q80 = escaneo("80"), q30 = escaneo("30");
  // The equalities below prove something only if quality changes the bytes; were the option
  // ignored, the three scans would be identical and those checks would pass anyway.
  EXPECT_NE(q65, q80);
  EXPECT_NE(q30, q80);
  // Text that is not a 32-bit integer falls back to the default. 2147483648 is one above the
  // largest int32, so it counts as unreadable and is not clamped to the top of the range.
  for (const char* v : {"abc", "", "2147483648", "80.0", "0x50"}) EXPECT_EQ(escaneo(v), q65) << "calidad '" << v << "' is 65";
  // Surrounding white space and a leading plus sign are accepted.
  for (const char* v : {" 80 ", "+80", "\t80\n"}) EXPECT_EQ(escaneo(v), q80) << "calidad '" << v << "' is 80";
  // -2147483648 still fits in an int32, so it is read as a number and raised to the lower bound,
  // unlike the overflowing value above.
  for (const char* v : {"-5", "-2147483648"}) EXPECT_EQ(escaneo(v), q30) << "calidad '" << v << "' is clamped to 30";

  // A path in a directory that does not exist, and an empty path, which is an error and not the
  // same as leaving --escaneo out.
  for (const std::string& malo : {P("no/dir/s.jpg"), std::string()}) {
    std::vector<std::string> args = base;
    args.push_back("--escaneo=" + malo);
    const Corrida c = Correr(args);
    EXPECT_EQ(c.status, 1) << "an unwritable scan fails the reading although the sheet was read";
    EXPECT_TRUE(Empieza(c.out, R"({"ok":false,"lectura":false,"error":"IOException: )")) << c.out;
  }
}

// A NaN fill threshold completes the reading, so the scan is written before the result writer
// refuses the NaN in the thresholds; the scan is the same JPEG a sound template gives.
TEST_F(LineaDeOrdenes, NanThresholdWritesTheScanThenFailsInTheWriter) {
  const auto ej = BuscarEjemplo();
  if (!ej) GTEST_SKIP() << "no example sheet in examples/";
  std::string texto = Leer(ej->plantilla);
  // JSON has no NaN literal, so the value goes in as a string, which Plantilla::Num parses as a
  // number. The text is inserted before the root's closing brace; its leading comma needs a member
  // in front of it.
  texto.insert(texto.rfind('}'), R"(,"fill_threshold":"NaN")");  // the last occurrence of a member counts
  Escribir(P("nan.json"), texto);

  // The unchanged template gives the reference scan; the assertion stops the test here if the
  // sheet itself cannot be read.
  const Corrida sano = Correr({"--imagen=" + ej->hoja, "--plantilla=" + ej->plantilla, "--escaneo=" + P("sano.jpg")});
  ASSERT_EQ(sano.status, 0) << sano.out;
  const Corrida nan = Correr({"--imagen=" + ej->hoja, "--plantilla=" + P("nan.json"), "--escaneo=" + P("nan.jpg")});
  EXPECT_EQ(nan.status, 1) << nan.out;
  // The whole output must be the error object: nothing of the half-written result document may
  // reach stdout.
  EXPECT_EQ(nan.out, Error("ArgumentException: A number that is not finite cannot be written as JSON.", false));
  EXPECT_TRUE(nan.err.empty()) << nan.err;
  ASSERT_TRUE(std::filesystem::exists(P("nan.jpg"))) << "the reading completed, so its scan must be written";
  // Equal bytes show that the threshold has no influence on the scan.
  EXPECT_EQ(Leer(P("nan.jpg")), Leer(P("sano.jpg"))) << "the scan depends only on the working image";
}
