// Paths that name no regular file: FIFOs nobody opens at the other end, endless devices, the
// server's own streams. Each is answered at once with one clean answer; none hangs the program,
// swallows a request or writes into the answer stream. Pipes given on purpose still work.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>
#include <string>
#include <vector>

#include "omr/json/Json.h"
#include "tests/app/hoja_chica.h"
#include "tests/app/lineas.h"
#include "tests/app/proceso.h"

using namespace omr_test;

namespace {

const std::string kNoValida = "El archivo no es una imagen válida.";
const std::string kNoEsArchivo = "IOException: The path is not a regular file or pipe: '/dev/zero'";

class ArchivosEspeciales : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = DirTemporal();
    Guardar(P("hoja.png"), Texto(omr::pintor::Png(HojaChica())));
    Guardar(P("plantilla.json"), PlantillaChica());
    for (const char* f : {"sin_escritor", "sin_lector"})
      if (::mkfifo(P(f).c_str(), 0600) != 0) std::abort();
    // A socket bound to a path and never listened on: it opens as nothing at all.
    sockaddr_un direccion{};
    direccion.sun_family = AF_UNIX;
    const std::string ruta = P("enchufe");
    if (ruta.size() >= sizeof direccion.sun_path) std::abort();
    ruta.copy(direccion.sun_path, ruta.size());
    enchufe_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (enchufe_ < 0 || ::bind(enchufe_, reinterpret_cast<const sockaddr*>(&direccion), sizeof direccion) != 0) std::abort();
  }
  static void TearDownTestSuite() {
    ::close(enchufe_);
    std::filesystem::remove_all(dir_);
  }

  // A name of the suite directory; an absolute path as it is.
  static std::string P(const std::string& nombre) { return nombre.empty() || nombre[0] == '/' ? nombre : dir_ + "/" + nombre; }

  static std::string Pedido(const std::string& imagen, const std::string& escaneo = "") {
    std::string r = R"({"imagen":)" + Cadena(P(imagen)) + R"(,"plantilla":)" + PlantillaChica();
    if (!escaneo.empty()) r += R"(,"escaneo":)" + Cadena(P(escaneo));
    return r + "}";
  }
  static std::string Bueno() { return Pedido("hoja.png"); }

  static std::string dir_;
  static int enchufe_;
};

std::string ArchivosEspeciales::dir_;
int ArchivosEspeciales::enchufe_ = -1;

Opciones Con(double limite, std::string entrada = "", std::string archivo = "", std::string programa = "") {
  Opciones o;
  o.limite = limite;
  o.entrada = std::move(entrada);
  o.entradaDeArchivo = std::move(archivo);
  o.programa = std::move(programa);
  return o;
}

struct Respuesta {
  bool ok = false;
  bool lectura = false;
  std::string error;
};

// One answer, which must be one JSON object of the result or error shape.
Respuesta Analizar(const std::string& linea) {
  Respuesta r;
  try {
    const omr::json::Document d = omr::json::Document::Parse(linea);
    const omr::json::Value& raiz = d.Root();
    r.ok = raiz.Find("ok")->GetBool();
    if (!r.ok) {
      r.lectura = raiz.Find("lectura")->GetBool();
      r.error = raiz.Find("error")->GetString();
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not one answer (" << e.what() << "): " << linea.substr(0, 300);
  }
  return r;
}

void EsError(const std::string& linea, const std::string& inicio, bool lectura, const std::string& caso) {
  const Respuesta r = Analizar(linea);
  EXPECT_FALSE(r.ok) << caso << ": " << linea.substr(0, 300);
  EXPECT_EQ(r.lectura, lectura) << caso << ": " << linea.substr(0, 300);
  EXPECT_EQ(r.error.rfind(inicio, 0), 0u) << caso << ": the error should begin \"" << inicio << "\": " << r.error;
}

void EsResultado(const std::string& linea, const std::string& caso) {
  EXPECT_TRUE(Analizar(linea).ok) << caso << ": " << linea.substr(0, 300);
}

struct Caso {
  const char* nombre;
  std::string imagen, plantilla, escaneo;  // plantilla empty: the sheet's own template file
  std::string error;                       // how the answer's "error" begins
  bool lectura;
  bool servidor = true;                    // also as a request (the server's template is inline)
};

}  // namespace

TEST_F(ArchivosEspeciales, AnsweredAtOnceOnTheCommandLineAndByTheServer) {
  const std::vector<Caso> casos = {
      {"image FIFO nobody writes", "sin_escritor", "", "", kNoValida, true},
      {"template FIFO nobody writes", "hoja.png", "sin_escritor", "", "JsonException: ", false, false},
      {"scan FIFO nobody reads", "hoja.png", "", "sin_lector", "IOException: Nobody is reading the pipe: '", false},
      {"endless device as image", "/dev/zero", "", "", kNoEsArchivo, false},
      {"endless device as template", "hoja.png", "/dev/zero", "",
       "No se pudo abrir la plantilla: The path is not a regular file or pipe: '/dev/zero'", false, false},
      {"socket as image", "enchufe", "", "", "IOException: The path is a socket, not a regular file or pipe: '", false},
      {"socket as scan", "hoja.png", "", "enchufe", "IOException: The path is a socket, not a regular file or pipe: '", false},
  };
  for (const Caso& k : casos) {
    std::vector<std::string> args{"--imagen=" + P(k.imagen), "--plantilla=" + P(k.plantilla.empty() ? "plantilla.json" : k.plantilla)};
    if (!k.escaneo.empty()) args.push_back("--escaneo=" + P(k.escaneo));
    const Corrida c = Ejecutar(args, Con(5));
    ASSERT_FALSE(c.colgado) << k.nombre << ": the command line hung";
    EXPECT_LT(c.segundos, 1.0 * kLento) << k.nombre << ": took " << c.segundos << " s";
    EXPECT_EQ(c.status, k.lectura ? 2 : 1) << k.nombre;
    EXPECT_EQ(c.err, "") << k.nombre;
    EsError(c.out, k.error, k.lectura, k.nombre);

    if (!k.servidor) continue;
    const Corrida s = Ejecutar({"--servidor"}, Con(5, Pedido(k.imagen, k.escaneo) + "\n" + Bueno() + "\n"));
    ASSERT_FALSE(s.colgado) << k.nombre << ": the server hung";
    EXPECT_LT(s.segundos, 1.0 * kLento) << k.nombre << ": the server took " << s.segundos << " s";
    EXPECT_EQ(s.status, 0) << k.nombre;
    EXPECT_EQ(s.err, "") << k.nombre;
    const std::vector<std::string> lineas = Lineas(s.out);
    ASSERT_EQ(lineas.size(), 2u) << k.nombre << ": not one answer line per request";
    EsError(lineas[0], k.error, k.lectura, k.nombre);
    EsResultado(lineas[1], std::string(k.nombre) + ", the request after it");
  }
}

// Standard input a request file (`<`): a request that names it, or the answer stream, is
// refused without reading or truncating it, so every later request is still served.
TEST_F(ArchivosEspeciales, ServerNeverOpensItsOwnStreamsForARequest) {
  struct Fila {
    std::string imagen, escaneo, error;
  };
  const std::vector<Fila> filas = {
      {"/dev/stdin", "", "IOException: The path is the server's own standard input: '/dev/stdin'"},
      {"/proc/self/fd/0", "", "IOException: The path is the server's own standard input: '/proc/self/fd/0'"},
      {"hoja.png", "/dev/stdin", "IOException: The path is the server's own standard input: '/dev/stdin'"},
      {"hoja.png", "/dev/stdout", "IOException: The path is the server's own standard output: '/dev/stdout'"},
      {"/dev/stdout", "", "IOException: The path is the server's own standard output: '/dev/stdout'"},
  };
  std::string pedidos;
  for (const Fila& f : filas) pedidos += Pedido(f.imagen, f.escaneo) + "\n";
  pedidos += Pedido("hoja.png", "nuevo.jpg") + "\n";  // a path that does not exist yet is no stream
  Guardar(P("pedidos.txt"), pedidos);

  const Corrida s = Ejecutar({"--servidor"}, Con(5, "", P("pedidos.txt")));
  ASSERT_FALSE(s.colgado) << "the server hung";
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.err, "");
  const std::vector<std::string> lineas = Lineas(s.out);
  ASSERT_EQ(lineas.size(), filas.size() + 1) << "not one answer line per request:\n" << s.out.substr(0, 600);
  for (size_t i = 0; i < filas.size(); ++i) EsError(lineas[i], filas[i].error, false, "request " + std::to_string(i + 1));
  EsResultado(lineas.back(), "the last request");
  EXPECT_EQ(Cargar(P("pedidos.txt")), pedidos) << "the request file was changed";
  EXPECT_EQ(Cargar(P("nuevo.jpg")).substr(0, 2), "\xFF\xD8") << "the scan to a new file was not written";
}

// A client that waits for each answer: the server's own input and output named by a request
// are refused at once, one error line each, and the stream stays one JSON line per request.
TEST_F(ArchivosEspeciales, InteractiveClientGetsOneLinePerRequest) {
  const std::vector<std::pair<std::string, std::string>> filas = {
      {Pedido("/dev/stdin"), "IOException: The path is the server's own standard input: '/dev/stdin'"},
      {Pedido("hoja.png", "/dev/stdout"), "IOException: The path is the server's own standard output: '/dev/stdout'"},
      {Pedido("hoja.png", "/proc/self/fd/1"), "IOException: The path is the server's own standard output: '/proc/self/fd/1'"},
  };
  std::vector<std::string> lineas;
  for (const auto& [pedido, error] : filas) lineas.push_back(pedido);
  lineas.push_back(Bueno());

  const Dialogo d = Conversar({"--servidor"}, lineas, 5);
  ASSERT_FALSE(d.colgado) << "an answer did not come; got " << d.respuestas.size();
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.err, "");
  EXPECT_EQ(d.resto, "") << "bytes beyond one line per request";
  ASSERT_EQ(d.respuestas.size(), lineas.size());
  for (size_t i = 0; i < filas.size(); ++i) EsError(d.respuestas[i], filas[i].second, false, "request " + std::to_string(i + 1));
  EsResultado(d.respuestas.back(), "the last request");
}

// Process substitution hands the program pipes with a writer or a reader: they are read to
// their end and written whole, giving the same answer and scan as plain files.
TEST_F(ArchivosEspeciales, ProcessSubstitutionStillReadsTheSheet) {
  std::filesystem::remove(P("directo.jpg"));
  std::filesystem::remove(P("tubo.jpg"));
  const Corrida directo = Ejecutar({"--imagen=" + P("hoja.png"), "--plantilla=" + P("plantilla.json"), "--escaneo=" + P("directo.jpg")});
  ASSERT_EQ(directo.status, 0) << directo.out.substr(0, 300);

  const std::string guion = R"("$0" --imagen=<(cat "$1") --plantilla=<(cat "$2") --escaneo=>(cat > "$3"); s=$?; wait $!; exit $s)";
  const Corrida tubo = Ejecutar({"-c", guion, kExe, P("hoja.png"), P("plantilla.json"), P("tubo.jpg")}, Con(10, "", "", "/bin/bash"));
  ASSERT_FALSE(tubo.colgado);
  EXPECT_EQ(tubo.status, 0) << tubo.out.substr(0, 300);
  EXPECT_EQ(tubo.err, "");
  // Everything after the elapsed milliseconds.
  const auto resultado = [](const std::string& doc) { return doc.substr(std::min(doc.size(), doc.find("\"result\""))); };
  EXPECT_EQ(resultado(tubo.out), resultado(directo.out)) << "pipes read to their end give the same answer";
  EXPECT_EQ(Cargar(P("tubo.jpg")), Cargar(P("directo.jpg"))) << "the scan through a pipe must arrive whole";
}
