#include "app/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "omr/json/Failure.h"

namespace omr::app {
namespace {

// Whole files are held in memory; beyond this a read fails instead of exhausting it.
constexpr size_t kArchivoMax = 0x7FFFFFFF;

std::string Describir(int err, const std::string& path) { return std::string(std::strerror(err)) + ": '" + path + "'"; }

void SinNul(const std::string& path) {
  if (path.find('\0') != std::string::npos) Fail(FailureKind::Argument, "Illegal characters in path.");
}

// Closes on every path out of the scope that opened it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int Soltar() { return std::exchange(fd, -1); }
};

// What the open descriptor is; a file of `vedados` is refused before a byte moves.
struct stat Examinar(int fd, const std::string& path, std::span<const Identidad> vedados) {
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail(FailureKind::IO, Describir(errno, path));
  for (const Identidad& v : vedados)
    if (v.dev == static_cast<uint64_t>(st.st_dev) && v.ino == static_cast<uint64_t>(st.st_ino))
      Fail(FailureKind::IO, "The path is the server's own " + std::string(v.nombre) + ": '" + path + "'");
  return st;
}

// ENXIO says little to a user: it is a socket, or a FIFO nobody reads.
[[noreturn]] void FalloDeApertura(int err, const std::string& path) {
  struct stat st;
  if (err == ENXIO && ::stat(path.c_str(), &st) == 0) {
    if (S_ISSOCK(st.st_mode)) Fail(FailureKind::IO, "The path is a socket, not a regular file or pipe: '" + path + "'");
    if (S_ISFIFO(st.st_mode)) Fail(FailureKind::IO, "Nobody is reading the pipe: '" + path + "'");
  }
  Fail(FailureKind::IO, Describir(err, path));
}

// Back to waiting reads and writes once the open is done.
void Bloqueante(int fd, const std::string& path) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(FailureKind::IO, Describir(errno, path));
}

}  // namespace

void EscribirSalida(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    // Nobody is reading (closed pipe) or there is no stream at all: the answer is dropped.
    if (errno == EPIPE || errno == EBADF) return;
    throw FalloConsola(std::string("standard output: ") + std::strerror(errno));
  }
}

bool LectorLineas::Llenar() {
  pos_ = len_ = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf_.data(), kBuffer);
    if (n > 0) {
      len_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0 || errno == EBADF) {
      fin_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    throw FalloConsola(std::string("standard input: ") + std::strerror(errno));
  }
}

bool LectorLineas::Siguiente(std::string& linea) {
  linea.clear();
  for (;;) {
    if (pos_ == len_ && (fin_ || !Llenar())) return !linea.empty();
    if (saltarLF_) {
      saltarLF_ = false;
      if (buf_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    size_t k = pos_;
    while (k < len_ && buf_[k] != '\n' && buf_[k] != '\r') ++k;
    linea.append(buf_.data() + pos_, k - pos_);
    if (k == len_) {
      pos_ = len_;
      continue;
    }
    saltarLF_ = buf_[k] == '\r';
    pos_ = k + 1;
    return true;
  }
}

std::vector<Identidad> FlujosPropios() {
  std::vector<Identidad> v;
  for (const auto& [fd, nombre] : {std::pair{STDIN_FILENO, "standard input"}, std::pair{STDOUT_FILENO, "standard output"}}) {
    struct stat st;
    if (::fstat(fd, &st) == 0) v.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), nombre});
  }
  return v;
}

bool ExisteArchivo(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string LeerArchivo(const std::string& path, std::span<const Identidad> vedados) {
  SinNul(path);
  // Non-blocking, so that a FIFO nobody writes to opens at once instead of waiting for a writer.
  Descriptor d{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (d.fd < 0) FalloDeApertura(errno, path);
  const struct stat st = Examinar(d.fd, path, vedados);
  // A device may never end (/dev/zero) or never answer (a terminal): it is not read at all.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    Fail(FailureKind::IO, "The path is not a regular file or pipe: '" + path + "'");
  // A pipe is read to its end (process substitution); with no writer that end comes at once.
  Bloqueante(d.fd, path);
  std::string bytes;
  char trozo[65536];
  for (;;) {
    const ssize_t n = ::read(d.fd, trozo, sizeof trozo);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(FailureKind::IO, Describir(errno, path));
    }
    if (bytes.size() + static_cast<size_t>(n) > kArchivoMax)
      Fail(FailureKind::IO, "The file is too long (2 GiB at most): '" + path + "'");
    bytes.append(trozo, static_cast<size_t>(n));
  }
  return bytes;
}

void EscribirArchivo(const std::string& path, std::span<const uint8_t> bytes, std::span<const Identidad> vedados) {
  SinNul(path);
  // Non-blocking, so that a FIFO nobody reads fails at once (ENXIO) instead of waiting for a
  // reader; not truncated at the open, so that a refused file loses nothing.
  Descriptor d{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666)};
  if (d.fd < 0) FalloDeApertura(errno, path);
  const struct stat st = Examinar(d.fd, path, vedados);
  if (S_ISREG(st.st_mode) && ::ftruncate(d.fd, 0) != 0) Fail(FailureKind::IO, Describir(errno, path));
  Bloqueante(d.fd, path);
  size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = ::write(d.fd, bytes.data() + hecho, bytes.size() - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(FailureKind::IO, Describir(errno, path));
    }
    hecho += static_cast<size_t>(n);
  }
  if (::close(d.Soltar()) != 0) Fail(FailureKind::IO, Describir(errno, path));
}

}  // namespace omr::app
