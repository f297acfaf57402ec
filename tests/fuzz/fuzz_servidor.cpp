// The request server on arbitrary input: the bytes become standard input and the server runs
// until they end. Every non-empty line must get exactly one answer line, in order, each one JSON
// object that is a result document or an error object.
//
// The run works inside a fresh directory under $TMPDIR (or /tmp) holding one small sheet,
// img/hoja.jpg, removed at exit. Inputs naming absolute paths or "..", or a scan path inside
// img/, are refused, so the run never reads devices or writes outside its directory. Since the
// working directory changes, give corpus paths and -artifact_prefix as absolute paths.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "omr/json/Failure.h"
#include "omr/json/Json.h"
#include "omr/json/Text.h"

namespace {

namespace fs = std::filesystem;

fs::path directorio;
int entrada = -1;  // memory files standing in for standard input and output
int salida = -1;

void Check(bool ok, const char* que) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_servidor: %s\n", que);
    std::abort();
  }
}

// Lines as the server splits them: LF, CR or CRLF end a line; a last line without an end counts.
std::vector<std::string_view> Lineas(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t k = i;
    while (k < s.size() && s[k] != '\n' && s[k] != '\r') ++k;
    out.push_back(s.substr(i, k - i));
    if (k < s.size() && s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n') ++k;
    i = k + 1;
  }
  return out;
}

bool RutaSegura(std::string_view r) { return r.empty() || (r.front() != '/' && r.find("..") == std::string_view::npos); }

// False when a request could reach outside the run's directory or overwrite its sheet.
bool Segura(std::string_view linea) {
  try {
    const auto doc = omr::json::Document::Parse(omr::json::SanitizeUtf8(linea));
    const auto& raiz = doc.Root();
    if (!raiz.IsObject()) return true;
    if (const auto* i = raiz.Find("imagen"); i && i->IsString() && !RutaSegura(i->GetString())) return false;
    if (const auto* e = raiz.Find("escaneo"); e && e->IsString()) {
      const std::string& r = e->GetString();
      if (!RutaSegura(r) || r.find("img") != std::string::npos) return false;
    }
  } catch (const omr::Failure&) {
  }
  return true;
}

void Cargar(int fd, std::string_view bytes) {
  Check(::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0, "memory file");
  for (size_t hecho = 0; hecho < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + hecho, bytes.size() - hecho);
    Check(n > 0, "memory file write");
    hecho += static_cast<size_t>(n);
  }
  Check(::lseek(fd, 0, SEEK_SET) == 0, "memory file");
}

std::string Contenido(int fd) {
  std::string out;
  Check(::lseek(fd, 0, SEEK_SET) == 0, "memory file");
  char trozo[65536];
  for (ssize_t n; (n = ::read(fd, trozo, sizeof trozo)) > 0;) out.append(trozo, static_cast<size_t>(n));
  return out;
}

void Respuesta(std::string_view linea) {
  const auto doc = omr::json::Document::Parse(linea);  // a syntax failure escapes: no valid JSON
  const auto& raiz = doc.Root();
  Check(raiz.IsObject() && !raiz.Members().empty(), "answer is not an object");
  const auto& m = raiz.Members();
  Check(m[0].name == "ok" && m[0].value->IsBool(), "answer does not begin with ok");
  if (!m[0].value->GetBool()) {
    Check(m.size() == 3 && m[1].name == "lectura" && m[1].value->IsBool() && m[2].name == "error" &&
              m[2].value->IsString(),
          "malformed error object");
  } else {
    Check(raiz.Find("result") && raiz.Find("diag") && raiz.Find("cajas"), "incomplete result document");
  }
}

// Everything the run wrote besides the sheet goes before the next input.
void Limpiar() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(".", ec))
    if (e.path().filename() != "img") fs::remove_all(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string plantilla = std::string(tmp && *tmp ? tmp : "/tmp") + "/omr-fuzz-servidor-XXXXXX";
  Check(::mkdtemp(plantilla.data()) != nullptr, "mkdtemp");
  const fs::path dir = directorio = plantilla;
  fs::create_directory(dir / "img");
  fs::copy_file(fs::path(OMR_SOURCE_DIR) / "tests/fuzz/data/hoja.jpg", dir / "img/hoja.jpg");
  fs::current_path(dir);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(directorio, ec);
  });
  entrada = ::memfd_create("stdin", 0);
  salida = ::memfd_create("stdout", 0);
  Check(entrada >= 0 && salida >= 0, "memfd_create");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lineas = Lineas(bytes);
  size_t pedidos = 0;
  for (std::string_view l : lineas) {
    if (l.empty()) continue;
    if (!Segura(l)) return -1;
    ++pedidos;
  }

  Cargar(entrada, bytes);
  Cargar(salida, {});
  const int stdin0 = ::dup(STDIN_FILENO);
  const int stdout0 = ::dup(STDOUT_FILENO);
  ::dup2(entrada, STDIN_FILENO);
  ::dup2(salida, STDOUT_FILENO);
  const int estado = omr::app::Servidor();
  ::dup2(stdin0, STDIN_FILENO);
  ::dup2(stdout0, STDOUT_FILENO);
  ::close(stdin0);
  ::close(stdout0);
  Limpiar();
  Check(estado == 0, "status is not 0");

  const std::string out = Contenido(salida);
  Check(out.empty() || out.back() == '\n', "last answer without its line feed");
  std::vector<std::string_view> respuestas;
  for (size_t i = 0; i < out.size();) {
    const size_t k = out.find('\n', i);
    respuestas.push_back(std::string_view(out).substr(i, k - i));
    i = k + 1;
  }
  Check(respuestas.size() == pedidos, "not one answer per non-empty line");
  for (std::string_view r : respuestas) Respuesta(r);
  return 0;
}
