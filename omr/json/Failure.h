#pragma once
// Failures of the platform layer: each carries a kind whose short name is one
// identifier, so the front end can print "Kind: message".
#include <stdexcept>
#include <string>

namespace omr {

enum class FailureKind {
  Syntax,            // malformed JSON text
  InvalidOperation,  // a JSON value of the wrong kind, a misuse of the writer
  KeyNotFound,       // a map lookup of a missing key
  Argument,          // an argument outside what an operation accepts
  Format,            // text that is not in the expected number form
  Index,             // an index outside a list
  Limit,             // a size beyond the bounds this reader accepts
  IO,                // a file that cannot be read or written
};

class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const noexcept { return kind_; }
  const char* KindName() const noexcept { return KindName(kind_); }

  static const char* KindName(FailureKind k) noexcept {
    switch (k) {
      case FailureKind::Syntax: return "JsonException";
      case FailureKind::InvalidOperation: return "InvalidOperationException";
      case FailureKind::KeyNotFound: return "KeyNotFoundException";
      case FailureKind::Argument: return "ArgumentException";
      case FailureKind::Format: return "FormatException";
      case FailureKind::Index: return "IndexOutOfRangeException";
      case FailureKind::Limit: return "LimitExceededException";
      case FailureKind::IO: return "IOException";
    }
    return "Exception";
  }

 private:
  FailureKind kind_;
};

[[noreturn]] inline void Fail(FailureKind kind, const std::string& message) { throw Failure(kind, message); }

// Checked element access: an index outside the list is a named failure, never undefined behaviour.
template <typename Seq>
inline auto& At(Seq& seq, long long i) {
  if (i < 0 || static_cast<unsigned long long>(i) >= seq.size())
    Fail(FailureKind::Index, "Index was outside the bounds of the array.");
  return seq[static_cast<size_t>(i)];
}

}  // namespace omr
