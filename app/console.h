#pragma once
// The process's streams and files, as the front end needs them: raw whole writes to standard
// output, standard input split into lines, whole-file reads and writes.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace omr::app {

// A standard stream failed for a reason other than a closed pipe. Never caught by a reading:
// it ends the process with a report on standard error.
class FalloConsola : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes every byte to standard output. A pipe closed at its reading end drops them silently.
void EscribirSalida(std::string_view bytes);

// Standard input as lines of raw bytes. A line ends at LF, CR or CRLF (also when CR and LF
// arrive in separate reads); the end is not part of the line; a last line without an end counts.
class LectorLineas {
 public:
  // False at the end of the input.
  bool Siguiente(std::string& linea);

 private:
  bool Llenar();
  static constexpr size_t kBuffer = 65536;
  std::vector<char> buf_ = std::vector<char>(kBuffer);
  size_t pos_ = 0;
  size_t len_ = 0;
  bool fin_ = false;
  bool saltarLF_ = false;
};

// A file as the system knows it, whatever path names it.
struct Identidad {
  uint64_t dev = 0;
  uint64_t ino = 0;
  const char* nombre = "";  // what the file is to this process, for the failure message
};

// The files behind this process's standard input and output (those that are open): a server
// must neither read nor write them for a request, or it would eat its own requests or write
// into its own answers.
std::vector<Identidad> FlujosPropios();

// A file exists when the path names something that is not a directory; an empty path or one
// holding a NUL names nothing.
bool ExisteArchivo(const std::string& path);
// The whole file, which must be a regular file or a pipe (a pipe is read to its end; one with
// no writer reads as empty at once); IO failure for anything else, for a file in `vedados`, and
// when the read fails (argument failure for a path holding a NUL). Never waits to open.
std::string LeerArchivo(const std::string& path, std::span<const Identidad> vedados = {});
// Creates or replaces the file with exactly these bytes; the write and the close are checked.
// A pipe nobody reads and a file in `vedados` fail before a byte is written.
void EscribirArchivo(const std::string& path, std::span<const uint8_t> bytes,
                     std::span<const Identidad> vedados = {});

}  // namespace omr::app
