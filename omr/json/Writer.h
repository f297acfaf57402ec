#pragma once
// A streaming JSON writer into a growable byte buffer: compact output, structure checked,
// the system's number text and escaping.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "omr/json/Failure.h"

namespace omr::json {

class Writer {
 public:
  // Appends to out; what out held before is kept.
  explicit Writer(std::string& out);

  // A member name outside an object, a value where none may stand or an end that does not
  // match what is open is an invalid operation.
  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  void Name(std::string_view utf8);
  void String(std::string_view utf8);
  void Null();
  void Bool(bool v);
  void Int(int32_t v);
  void Int64(int64_t v);
  // A non-finite double is an argument failure; nothing is written for it.
  void Double(double v);

  // True when one complete root value has been written.
  bool Complete() const;

 private:
  enum class Frame { Object, Array };
  void BeforeValue();
  std::string& out_;
  std::vector<Frame> stack_;
  std::vector<bool> first_;
  bool expectValueAfterName_ = false;
  bool rootDone_ = false;
};

// Shortest text that reads back to v: plain form unless the decimal exponent is -5 or lower or
// at least max(17, digit count), where the form is digits, "E", sign and at least two exponent
// digits; negative zero is "-0". Argument failure for NaN and infinities.
std::string FormatDouble(double v);
void AppendDouble(std::string& out, double v);

// Appends the quoted, escaped JSON string of utf8 (invalid bytes count as U+FFFD).
void AppendQuoted(std::string& out, std::string_view utf8);

}  // namespace omr::json
