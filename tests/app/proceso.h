#pragma once
// Runs the built zelto-omr as a separate process: standard input fed through a pipe, standard
// output and error collected, a time limit that kills a hung child, and the child's own peak
// resident memory.
//
// Linux carries a parent's memory high-water mark into every child it spawns (across exec),
// so a big test process would inflate the figure. The child is therefore started through a
// small relay: this same test executable, re-run with kRelevo, which forks the program from its
// own fresh address space, waits for it and reports the program's exit and peak on a pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace omr_test {

inline const std::string kExe = std::string(OMR_BINARY_DIR) + "/zelto-omr";

// Sanitizer builds run several times slower and carry their own memory; limits scale with it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizado = true;
inline constexpr double kLento = 8;
#else
inline constexpr bool kSanitizado = false;
inline constexpr double kLento = 1;
#endif

struct Opciones {
  std::string entrada;                     // written to standard input, which is then closed
  double limite = 10;                      // seconds (times kLento) before the child is killed
  std::optional<size_t> cerrarSalidaTras;  // close our end of stdout after this many bytes; 0: before start
  std::string entradaDeArchivo;            // when set, standard input is this file (as with `<`), not a pipe
  std::string programa;                    // when set, run this instead of zelto-omr (a shell, say)
};

struct Corrida {
  std::string out;
  std::string err;
  int status = -1;              // exit status; -1 when it did not exit normally
  int senal = 0;                // the signal that ended it, 0 when it exited
  bool colgado = false;         // killed at the time limit
  bool entradaCompleta = false; // every input byte was taken by the child's pipe
  double segundos = 0;          // from start to end of the child
  long picoKb = 0;              // the program's peak resident set, KiB
};

inline constexpr const char* kRelevo = "--omr-test-relay";

namespace detalle {

inline std::vector<std::string> MiLineaDeOrdenes() {
  std::ifstream f("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> v;
  std::string s;
  while (std::getline(f, s, '\0')) v.push_back(s);
  return v;
}

// The relay: argv = self, kRelevo, program, args... The report goes to descriptor 3 as
// "<status> <signal> <peak KiB>".
inline bool Relevar() {
  const std::vector<std::string> a = MiLineaDeOrdenes();
  if (a.size() < 3 || a[1] != kRelevo) return false;
  std::vector<char*> argv;
  for (size_t i = 2; i < a.size(); ++i) argv.push_back(const_cast<char*>(a[i].c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(3);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Only the program holds the streams now, so their ends mean its end.
  ::close(0);
  ::close(1);
  ::close(2);
  int st = 0;
  rusage ru{};
  while (::wait4(pid, &st, 0, &ru) < 0 && errno == EINTR) {
  }
  char linea[64];
  const int n = std::snprintf(linea, sizeof linea, "%d %d %ld\n", WIFEXITED(st) ? WEXITSTATUS(st) : -1,
                              WIFSIGNALED(st) ? WTERMSIG(st) : 0, ru.ru_maxrss);
  if (::write(3, linea, static_cast<size_t>(n)) != n) ::_exit(1);
  ::_exit(0);
}

inline const bool kEsRelevo = Relevar();

inline void NoBloqueante(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Starts argv[0] with descriptors[i] as its descriptor i, SIGPIPE at its default, no signal
// blocked, in a process group of its own (so that a hung program can be killed with its group).
inline pid_t Lanzar(std::vector<std::string> a, const std::vector<int>& descriptores) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (size_t i = 0; i < descriptores.size(); ++i)
    posix_spawn_file_actions_adddup2(&fa, descriptores[i], static_cast<int>(i));
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  sigset_t defecto, vacio;
  sigemptyset(&defecto);
  sigaddset(&defecto, SIGPIPE);
  sigemptyset(&vacio);
  posix_spawnattr_setsigdefault(&at, &defecto);
  posix_spawnattr_setsigmask(&at, &vacio);
  posix_spawnattr_setpgroup(&at, 0);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (std::string& x : a) argv.push_back(x.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], &fa, &at, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&at);
  return pid;
}

}  // namespace detalle

inline Corrida Ejecutar(const std::vector<std::string>& args, const Opciones& o = {}) {
  // A child that stops reading must not kill us with SIGPIPE; the relay restores the default.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2], rep[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) || ::pipe2(rep, O_CLOEXEC))
    std::abort();
  const bool sinSalida = o.cerrarSalidaTras && *o.cerrarSalidaTras == 0;
  if (sinSalida) {
    ::close(out[0]);  // closed before the child starts: its every write meets a closed pipe
    out[0] = -1;
  }

  const int archivo = o.entradaDeArchivo.empty() ? -1 : ::open(o.entradaDeArchivo.c_str(), O_RDONLY | O_CLOEXEC);
  if (!o.entradaDeArchivo.empty() && archivo < 0) std::abort();
  std::vector<std::string> a{"/proc/self/exe", kRelevo, o.programa.empty() ? kExe : o.programa};
  a.insert(a.end(), args.begin(), args.end());
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = detalle::Lanzar(std::move(a), {archivo >= 0 ? archivo : in[0], out[1], err[1], rep[1]});
  ::close(in[0]);
  if (archivo >= 0) ::close(archivo);
  ::close(out[1]);
  ::close(err[1]);
  ::close(rep[1]);

  Corrida c;
  std::string reporte;
  int fdIn = in[1], fdOut = out[0], fdErr = err[0], fdRep = rep[0];
  size_t escritos = 0;
  if (o.entrada.empty() || archivo >= 0) {
    ::close(fdIn);
    fdIn = -1;
    c.entradaCompleta = true;
  }
  for (int fd : {fdIn, fdOut, fdErr, fdRep})
    if (fd >= 0) detalle::NoBloqueante(fd);
  const auto fin = t0 + std::chrono::duration<double>(o.limite * kLento);
  auto cerrar = [](int& fd) {
    ::close(fd);
    fd = -1;
  };

  std::vector<char> buf(1 << 16);
  while (fdIn >= 0 || fdOut >= 0 || fdErr >= 0 || fdRep >= 0) {
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (resta.count() <= 0) {
      c.colgado = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    std::vector<pollfd> p;
    if (fdIn >= 0) p.push_back({fdIn, POLLOUT, 0});
    for (int fd : {fdOut, fdErr, fdRep})
      if (fd >= 0) p.push_back({fd, POLLIN, 0});
    if (::poll(p.data(), p.size(), static_cast<int>(std::min<long long>(resta.count(), 1000))) < 0 && errno != EINTR)
      std::abort();
    for (const pollfd& q : p) {
      if (!q.revents) continue;
      if (q.fd == fdIn) {
        const ssize_t n = ::write(fdIn, o.entrada.data() + escritos, std::min<size_t>(o.entrada.size() - escritos, 1 << 16));
        if (n > 0) escritos += static_cast<size_t>(n);
        if (escritos == o.entrada.size()) c.entradaCompleta = true;
        if (escritos == o.entrada.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) cerrar(fdIn);
        continue;
      }
      const ssize_t n = ::read(q.fd, buf.data(), buf.size());
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      std::string& destino = q.fd == fdOut ? c.out : q.fd == fdErr ? c.err : reporte;
      if (n > 0) destino.append(buf.data(), static_cast<size_t>(n));
      if (n <= 0) {
        if (q.fd == fdOut) cerrar(fdOut);
        else if (q.fd == fdErr) cerrar(fdErr);
        else cerrar(fdRep);
      } else if (q.fd == fdOut && o.cerrarSalidaTras && c.out.size() >= *o.cerrarSalidaTras) {
        cerrar(fdOut);
      }
    }
  }
  for (int fd : {fdIn, fdOut, fdErr, fdRep})
    if (fd >= 0) ::close(fd);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (c.colgado) ::kill(-pid, SIGKILL);  // the program itself, should the relay have gone first
  c.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (std::sscanf(reporte.c_str(), "%d %d %ld", &c.status, &c.senal, &c.picoKb) != 3) {
    c.status = -1;
    c.senal = c.colgado ? SIGKILL : 0;
  }
  return c;
}

// A client that talks to the server the way a program does: it sends one line, waits for that
// line's answer and only then sends the next; at the end it closes the server's input.
struct Dialogo {
  std::vector<std::string> respuestas;  // the answer line to each line sent, without its LF
  std::string resto;                    // what came after the last awaited answer
  std::string err;
  int status = -1;
  bool colgado = false;                 // an answer (or the end) did not come within the limit
};

inline Dialogo Conversar(const std::vector<std::string>& args, const std::vector<std::string>& lineas,
                         double limite = 10) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) std::abort();
  std::vector<std::string> a{kExe};
  a.insert(a.end(), args.begin(), args.end());
  const pid_t pid = detalle::Lanzar(std::move(a), {in[0], out[1], err[1]});
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  detalle::NoBloqueante(out[0]);
  detalle::NoBloqueante(err[0]);

  Dialogo d;
  std::string llegado;
  bool finSalida = false, finErr = false;
  // Reads until `listo` holds or the time is up; false at the time limit.
  auto esperar = [&](auto listo) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(limite * kLento);
    char buf[65536];
    while (!listo()) {
      const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
      if (resta.count() <= 0) return false;
      // A negative descriptor is one poll leaves out: standard error once it has ended.
      pollfd p[2] = {{out[0], POLLIN, 0}, {finErr ? -1 : err[0], POLLIN, 0}};
      ::poll(p, 2, static_cast<int>(std::min<long long>(resta.count(), 1000)));
      for (const pollfd& q : p) {
        if (q.fd < 0 || !q.revents) continue;
        const ssize_t n = ::read(q.fd, buf, sizeof buf);
        if (n > 0) (q.fd == out[0] ? llegado : d.err).append(buf, static_cast<size_t>(n));
        if (n == 0) (q.fd == out[0] ? finSalida : finErr) = true;
      }
      if (finSalida && !listo()) return false;
    }
    return true;
  };
  for (const std::string& l : lineas) {
    const std::string envio = l + "\n";
    for (size_t hecho = 0; hecho < envio.size();) {
      const ssize_t n = ::write(in[1], envio.data() + hecho, envio.size() - hecho);
      if (n <= 0) break;
      hecho += static_cast<size_t>(n);
    }
    if (!esperar([&] { return llegado.find('\n') != std::string::npos; })) {
      d.colgado = true;
      break;
    }
    const size_t k = llegado.find('\n');
    d.respuestas.push_back(llegado.substr(0, k));
    llegado.erase(0, k + 1);
  }
  ::close(in[1]);
  if (!d.colgado && !esperar([&] { return finSalida; })) d.colgado = true;
  d.resto = llegado;
  if (d.colgado) ::kill(-pid, SIGKILL);
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st)) d.status = WEXITSTATUS(st);
  ::close(out[0]);
  ::close(err[0]);
  return d;
}

// A fresh directory for one test's files, removed by the fixture that made it.
inline std::string DirTemporal() {
  std::string p = "/tmp/zelto-robusto-XXXXXX";
  if (!::mkdtemp(p.data())) std::abort();
  return p;
}

inline void Guardar(const std::string& ruta, const std::string& bytes) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << bytes;
}

inline std::string Cargar(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace omr_test
