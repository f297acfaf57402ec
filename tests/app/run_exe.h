#pragma once
// Runs the built zelto-omr with given arguments and standard input, as a user would.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/lineas.h"

namespace omr_test {

inline const std::string kExe = std::string(OMR_BINARY_DIR) + "/zelto-omr";

struct Corrida {
  std::string out;
  std::string err;
  int status = -1;      // exit status; -1 when killed by a signal
  int senal = 0;        // the signal that killed it, 0 when it exited
};

inline bool Empieza(const std::string& s, const std::string& prefijo) {
  return s.compare(0, prefijo.size(), prefijo) == 0;
}

inline std::string Leer(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void Escribir(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// A fresh directory for one test's files.
inline std::string DirTemporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "zelto-app-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) std::abort();
  return plantilla;
}

// stdoutCerrado: standard output is a pipe whose reading end is already closed.
inline Corrida Correr(const std::vector<std::string>& args, const std::string& entrada = "",
                      bool stdoutCerrado = false) {
  const std::string dir = DirTemporal();
  const std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  Escribir(in, entrada);
  int tubo[2] = {-1, -1};
  if (stdoutCerrado) {
    if (::pipe(tubo) != 0) std::abort();
    ::close(tubo[0]);  // nobody will ever read: every write meets a closed pipe
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fi = ::open(in.c_str(), O_RDONLY);
    const int fo = stdoutCerrado ? tubo[1] : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    std::vector<char*> argv{const_cast<char*>(kExe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kExe.c_str(), argv.data());
    ::_exit(127);
  }
  Corrida c;
  if (stdoutCerrado) ::close(tubo[1]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st)) c.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) c.senal = WTERMSIG(st);
  if (!stdoutCerrado) c.out = Leer(out);
  c.err = Leer(err);
  std::filesystem::remove_all(dir);
  return c;
}

// The checked-in example: its template and its sheet, when both are there.
struct Ejemplo {
  std::string plantilla;
  std::string hoja;
};
inline std::optional<Ejemplo> BuscarEjemplo() {
  const std::filesystem::path dir = std::filesystem::path(OMR_SOURCE_DIR) / "examples";
  Ejemplo e;
  if (!std::filesystem::is_directory(dir)) return std::nullopt;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    const std::string ext = f.path().extension().string();
    if (ext == ".json" && e.plantilla.empty()) e.plantilla = f.path().string();
    if ((ext == ".png" || ext == ".jpg") && e.hoja.empty()) e.hoja = f.path().string();
  }
  if (e.plantilla.empty() || e.hoja.empty()) return std::nullopt;
  return e;
}

// The elapsed milliseconds are the one member that differs between two readings of a sheet.
inline std::string SinMs(const std::string& doc) {
  const std::string clave = "\"ms\":";
  const size_t i = doc.find(clave);
  if (i == std::string::npos) return doc;
  size_t j = i + clave.size();
  while (j < doc.size() && doc[j] >= '0' && doc[j] <= '9') ++j;
  return doc.substr(0, i + clave.size()) + "0" + doc.substr(j);
}

}  // namespace omr_test
