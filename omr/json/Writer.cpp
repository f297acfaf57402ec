/*
 * Appends JSON text without white space between tokens, while checking that the calls form a
 * single well-nested value. Value calls pass through BeforeValue, which places array commas and
 * rejects a value where none may stand; Name does the same for object members. stack_ and first_
 * grow and shrink together, one entry per open container, and expectValueAfterName_ is set between
 * a name and its value.
 */
#include "omr/json/Writer.h"

#include <charconv>
#include <cmath>

#include "omr/json/Unassigned.h"
#include "omr/json/Utf8.h"

namespace omr::json {
namespace {

// Deep enough for anything the system writes; a runaway caller fails instead of growing forever.
constexpr size_t kMaxDepth = 1000;

// The state checks go straight on after calling this, so they depend on Fail not returning.
[[noreturn]] void Misuse(const char* what) { Fail(FailureKind::InvalidOperation, what); }

// Sees only code points up to U+FFFF, because AppendQuoted splits larger ones into surrogates
// first.
bool NeedsUnicodeEscape(uint32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;                      // C0, DEL, C1
  if (cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F ||
      cp == 0x3000)
    return true;                                                                     // space separators
  if (cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return true;
  if (cp >= 0xD800 && cp <= 0xF8FF) return true;                                  // surrogates, private use
  return IsUnassignedBmp(cp);
}

void AppendEscape(std::string& out, uint32_t unit) {
  static const char* hex = "0123456789ABCDEF";
  const char e[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
  out.append(e, 6);
}

}  // namespace

std::string FormatDouble(double v) {
  std::string s;
  AppendDouble(s, v);
  return s;
}

void AppendDouble(std::string& out, double v) {
  if (!std::isfinite(v)) Fail(FailureKind::Argument, "A number that is not finite cannot be written as JSON.");
  // Both zeros compare equal to 0, so signbit is what preserves the minus sign.
  if (v == 0) {
    out += std::signbit(v) ? "-0" : "0";
    return;
  }
  // Shortest round-trip digits come from to_chars; the layout is ours.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));  // d[.ddd]e(+|-)XX
  const size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos))
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int e = 0;
  const std::string_view expText = sci.substr(ePos + 1);
  // from_chars accepts a minus sign but not a plus, hence the skip.
  std::from_chars(expText.data() + (expText[0] == '+' ? 1 : 0), expText.data() + expText.size(), e);
  const int n = static_cast<int>(digits.size());

  if (std::signbit(v)) out += '-';
  // 0.0001 and 1e16 are still written out in full; 0.00001 becomes 1E-05 and 1e17 becomes 1E+17.
  if (e <= -5 || e >= std::max(n, 17)) {
    out += digits[0];
    // With a std::string argument the 1 is a start index, not a count: everything after the first
    // digit is appended.
    if (n > 1) out.append(".").append(digits, 1);
    out += 'E';
    out += e < 0 ? '-' : '+';
    const int a = e < 0 ? -e : e;
    if (a < 10) out += '0';
    out += std::to_string(a);
  } else if (e >= 0) {
    // e + 1 digits belong before the point. 1200 has digits "12" and e = 3, so two zeros are
    // added; 123.45 has e = 2 and splits after three digits.
    if (n <= e + 1) {
      out += digits;
      out.append(static_cast<size_t>(e + 1 - n), '0');
    } else {
      out.append(digits, 0, static_cast<size_t>(e + 1));
      out.append(".").append(digits, static_cast<size_t>(e + 1));
    }
  } else {
    out += "0.";
    // 0.0012 has e = -3 and needs two zeros before its digits.
    out.append(static_cast<size_t>(-e - 1), '0');
    out += digits;
  }
}

void AppendQuoted(std::string& out, std::string_view utf8) {
  out += '"';
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // Printable ASCII bypasses the decoder; DEL is left out of the range because it must be
    // escaped.
    if (b >= 0x20 && b < 0x7F) {
      if (b == '"' || b == '\\') out += '\\';
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const CodePoint c = DecodeUtf8(utf8, i);
    const uint32_t cp = c.value;  // U+FFFD for invalid bytes, written as itself
    switch (cp) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (cp > 0xFFFF) {
          // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D and DE00.
          AppendEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
          AppendEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else if (NeedsUnicodeEscape(cp)) {
          AppendEscape(out, cp);
        } else if (c.valid) {
          out.append(utf8.substr(i, c.length));
        } else {
          out += "\xEF\xBF\xBD";
        }
    }
    i += c.length;
  }
  out += '"';
}

Writer::Writer(std::string& out) : out_(out) {}

// Must run before a new container is pushed, since first_.back() has to refer to the enclosing
// one.
void Writer::BeforeValue() {
  if (stack_.empty() && rootDone_) Misuse("The JSON root value is already written; no further value may stand.");
  if (stack_.empty()) {
    rootDone_ = true;  // the root starts here; Complete() also waits for it to close
    return;
  }
  if (stack_.back() == Frame::Object) {
    if (!expectValueAfterName_) Misuse("A value inside an object must follow a member name.");
    expectValueAfterName_ = false;
    return;
  }
  if (!first_.back()) out_ += ',';
  first_.back() = false;
}

void Writer::StartObject() {
  BeforeValue();
  if (stack_.size() >= kMaxDepth) Misuse("The JSON nesting is too deep.");
  out_ += '{';
  stack_.push_back(Frame::Object);
  first_.push_back(true);
}

void Writer::EndObject() {
  // A pending name also blocks the end, so no member is left without a value.
  if (stack_.empty() || stack_.back() != Frame::Object || expectValueAfterName_)
    Misuse("There is no object to end here.");
  out_ += '}';
  stack_.pop_back();
  first_.pop_back();
}

void Writer::StartArray() {
  BeforeValue();
  if (stack_.size() >= kMaxDepth) Misuse("The JSON nesting is too deep.");
  out_ += '[';
  stack_.push_back(Frame::Array);
  first_.push_back(true);
}

void Writer::EndArray() {
  // No name check is needed: opening an array clears expectValueAfterName_, and only Name, inside
  // an object, sets it.
  if (stack_.empty() || stack_.back() != Frame::Array) Misuse("There is no array to end here.");
  out_ += ']';
  stack_.pop_back();
  first_.pop_back();
}

void Writer::Name(std::string_view utf8) {
  if (stack_.empty() || stack_.back() != Frame::Object || expectValueAfterName_)
    Misuse("A member name may only stand inside an object, before its value.");
  // Object commas are written here, before the name; BeforeValue adds none for a member's value.
  if (!first_.back()) out_ += ',';
  first_.back() = false;
  AppendQuoted(out_, utf8);
  out_ += ':';
  expectValueAfterName_ = true;
}

void Writer::String(std::string_view utf8) {
  BeforeValue();
  AppendQuoted(out_, utf8);
}

void Writer::Null() {
  BeforeValue();
  out_ += "null";
}

void Writer::Bool(bool v) {
  BeforeValue();
  out_ += v ? "true" : "false";
}

void Writer::Int(int32_t v) { Int64(v); }

void Writer::Int64(int64_t v) {
  BeforeValue();
  // The longest value, -9223372036854775808, takes 20 characters.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::Double(double v) {
  // Checked before BeforeValue, although AppendDouble checks too, so that a refused number leaves
  // no stray comma or changed state behind.
  if (!std::isfinite(v)) Fail(FailureKind::Argument, "A number that is not finite cannot be written as JSON.");
  BeforeValue();
  AppendDouble(out_, v);
}

bool Writer::Complete() const { return rootDone_ && stack_.empty(); }

}  // namespace omr::json
