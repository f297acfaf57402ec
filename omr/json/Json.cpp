/*
 * Parses JSON text strictly into a tree of values owned by a Document, and answers typed reads of
 * them. Parse copies the text into the document's storage, then a recursive descent parser moves
 * one position over that copy in a single pass and appends each value to the same storage. Parents
 * reach their children through plain pointers, so a value may be used only while its Document
 * lives. Malformed text fails with a line and column, while reading a value as the wrong kind
 * fails as an invalid operation.
 */
#include "omr/json/Json.h"

#include <charconv>
#include <deque>

#include "omr/json/Text.h"
#include "omr/json/Utf8.h"

namespace omr::json {
namespace {

// Bounds the parser's recursion, and so its use of the stack. The outermost array or object is
// level 1: 64 nested arrays pass and the 65th is refused.
constexpr int kMaxDepth = 64;
// Far beyond any template or request; keeps a hostile text from exhausting memory.
constexpr size_t kMaxValues = size_t{1} << 20;

const char* KindText(Kind k) {
  switch (k) {
    case Kind::Null: return "null";
    case Kind::False:
    case Kind::True: return "a boolean";
    case Kind::Number: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return "a value";
}

[[noreturn]] void WrongKind(Kind have, const char* want) {
  Fail(FailureKind::InvalidOperation,
       std::string("The operation requires ") + want + ", but the value is " + KindText(have) + ".");
}

}  // namespace

// Kept on the heap behind a unique_ptr, so moving a Document leaves the text and the values at
// their addresses and the pointers between values stay good.
struct Document::Storage {
  std::string text;
  std::deque<Value> values;  // stable addresses while growing
};

Document::Document() : storage_(std::make_unique<Storage>()) {}
// The moves and the destructor are defaulted here, where Storage is complete, because unique_ptr
// must be able to delete it.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// Each parse method starts with pos_ on the first character of its construct and leaves it just
// past the last one. A failure is thrown out of the whole recursion, so no partly built tree
// reaches the caller of Document::Parse.
class Parser {
 public:
  explicit Parser(Document::Storage& st) : st_(st), s_(st.text) {}

  const Value* ParseRoot() {
    SkipSpace();
    if (pos_ == s_.size()) Error("The text holds no value");
    const Value* root = ParseValue(0);
    SkipSpace();
    if (pos_ != s_.size()) Error("Only white space may follow the value");
    return root;
  }

 private:
  [[noreturn]] void Error(const std::string& what) const { Error(what, pos_); }
  // The place is counted from the start of the text only when an error is raised, so successful
  // parsing pays nothing for it. Both numbers start at 1, and the column counts bytes: a two-byte
  // character earlier on the line moves it by two.
  [[noreturn]] void Error(const std::string& what, size_t at) const {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < s_.size(); ++i) {
      if (s_[i] == '\n')
        ++line, column = 1;
      else
        ++column;
    }
    Fail(FailureKind::Syntax, what + " (line " + std::to_string(line) + ", column " + std::to_string(column) + ").");
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  Value& NewValue(Kind k) {
    // Containers, literals and scalars all count towards the limit; member names do not, as they
    // are stored in their Member and not as values.
    if (st_.values.size() >= kMaxValues)
      Fail(FailureKind::Limit, "The text holds more than " + std::to_string(kMaxValues) + " values.");
    Value& v = st_.values.emplace_back();
    v.kind_ = k;
    return v;
  }

  const Value* ParseValue(int depth) {
    if (pos_ >= s_.size()) Error("The text ends where a value is expected");
    const size_t start = pos_;
    Value* v = nullptr;
    switch (s_[pos_]) {
      case '{': v = ParseObject(depth + 1); break;
      case '[': v = ParseArray(depth + 1); break;
      case '"': {
        v = &NewValue(Kind::String);
        v->text_ = ParseString();
        break;
      }
      case 't': v = &Literal("true", Kind::True); break;
      case 'f': v = &Literal("false", Kind::False); break;
      case 'n': v = &Literal("null", Kind::Null); break;
      default:
        if (s_[pos_] == '-' || (s_[pos_] >= '0' && s_[pos_] <= '9')) {
          v = &ParseNumber();
          break;
        }
        Error(std::string("Unexpected ") + Describe(pos_) + " where a value is expected");
    }
    // Keeps the value's exact source text without the white space around it. TryGetInt32 reads the
    // digits from here, not from the converted double.
    v->raw_ = s_.substr(start, pos_ - start);
    return v;
  }

  std::string Describe(size_t at) const {
    const unsigned char c = static_cast<unsigned char>(s_[at]);
    // Only visible ASCII is shown as itself. A space or a tab would be hard to see in a message,
    // so they appear as byte 0x20 and byte 0x09.
    if (c >= 0x21 && c < 0x7F) return std::string("character '") + static_cast<char>(c) + "'";
    static const char* hex = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
  }

  Value& Literal(std::string_view word, Kind k) {
    // Only the length of the word is compared. In "truex" the literal is accepted here, and the
    // caller then refuses the x as something that may not follow a value.
    if (s_.substr(pos_, word.size()) != word) Error("Unknown literal; expected '" + std::string(word) + "'");
    pos_ += word.size();
    return NewValue(k);
  }

  Value& ParseNumber() {
    const size_t start = pos_;
    // Returns how many digits were consumed, so 0 tells the caller that a required digit is
    // missing.
    auto digits = [&] {
      const size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (s_[pos_] == '-') ++pos_;
    // A leading zero must be the whole integer part: 0, -0 and 0.5 pass, 01 does not.
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
      if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') Error("A number may not have leading zeros");
    } else if (digits() == 0) {
      Error("A number needs a digit here");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) Error("A number needs a digit after the decimal point");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (digits() == 0) Error("A number needs a digit in its exponent");
    }
    Value& v = NewValue(Kind::Number);
    v.number_ = DecimalToDouble(s_.substr(start, pos_ - start));
    return v;
  }

  uint32_t Hex4() {
    // pos_ is never past the end here, so the unsigned subtraction cannot wrap.
    if (s_.size() - pos_ < 4) Error("A \\u escape needs four hex digits");
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[pos_];
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        Error("A \\u escape needs four hex digits");
      u = u << 4 | d;
      ++pos_;
    }
    return u;
  }

  std::string ParseString() {
    // The position of the opening quote is kept so that an unterminated string is reported where
    // it began, not at the end of the text.
    const size_t open = pos_++;
    std::string out;
    for (;;) {
      // Copy the plain run in one go.
      const size_t runStart = pos_;
      while (pos_ < s_.size()) {
        const unsigned char c = static_cast<unsigned char>(s_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++pos_;
      }
      out.append(s_.substr(runStart, pos_ - runStart));
      if (pos_ >= s_.size()) Error("The text ends inside a string", open);
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c < 0x20) Error("A control character must be escaped inside a string");
      if (c >= 0x80) {
        // Characters beyond ASCII are checked, then copied with their bytes unchanged.
        const CodePoint cp = DecodeUtf8(s_, pos_);
        if (!cp.valid) Error("Invalid UTF-8 inside a string");
        out.append(s_.substr(pos_, cp.length));
        pos_ += cp.length;
        continue;
      }
      // A backslash.
      const size_t escape = pos_++;
      if (pos_ >= s_.size()) Error("The text ends inside a string", open);
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t u = Hex4();
          // A high surrogate takes its partner along below, so a low one met here has none.
          if (u >= 0xDC00 && u <= 0xDFFF) Error("Unpaired low surrogate in a \\u escape", escape);
          if (u >= 0xD800 && u <= 0xDBFF) {
            // At the end of the text substr gives an empty view, which fails the comparison like
            // any other missing partner.
            if (s_.substr(pos_, 2) != "\\u") Error("Unpaired high surrogate in a \\u escape", escape);
            pos_ += 2;
            const uint32_t lo = Hex4();
            if (lo < 0xDC00 || lo > 0xDFFF) Error("Unpaired high surrogate in a \\u escape", escape);
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          }
          AppendUtf8(out, u);
          break;
        }
        default: Error("Invalid escape in a string", escape);
      }
    }
  }

  void CheckDepth(int depth) {
    if (depth > kMaxDepth) Error("Nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }

  Value* ParseArray(int depth) {
    CheckDepth(depth);
    // The array is created before its children, and this reference is used again after each of
    // them is parsed. That relies on the deque not moving its elements when more are appended.
    Value& v = NewValue(Kind::Array);
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return &v;
    }
    for (;;) {
      SkipSpace();
      v.elements_.push_back(ParseValue(depth));
      SkipSpace();
      if (pos_ >= s_.size()) Error("The text ends inside an array");
      if (s_[pos_] == ',') {
        ++pos_;
        SkipSpace();
        // ParseValue would refuse the bracket as well; testing here gives a message that names the
        // real mistake.
        if (pos_ < s_.size() && s_[pos_] == ']') Error("A trailing comma is not allowed");
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        return &v;
      }
      Error("Expected ',' or ']' after an array element, found " + Describe(pos_));
    }
  }

  Value* ParseObject(int depth) {
    CheckDepth(depth);
    Value& v = NewValue(Kind::Object);
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return &v;
    }
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) Error("The text ends inside an object");
      if (s_[pos_] != '"') Error("Expected a member name in quotes, found " + Describe(pos_));
      std::string name = ParseString();
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') Error("Expected ':' after a member name");
      ++pos_;
      SkipSpace();
      const Value* member = ParseValue(depth);
      // Members keep the order of the text, and a repeated name is stored again rather than
      // replaced or refused.
      v.members_.push_back(Member{std::move(name), member});
      SkipSpace();
      if (pos_ >= s_.size()) Error("The text ends inside an object");
      if (s_[pos_] == ',') {
        ++pos_;
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') Error("A trailing comma is not allowed");
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        return &v;
      }
      Error("Expected ',' or '}' after an object member, found " + Describe(pos_));
    }
  }

  Document::Storage& st_;
  std::string_view s_;
  size_t pos_ = 0;
};

Document Document::Parse(std::string_view text) {
  Document doc;
  // The text must be in place before the parser is built, since the parser takes its view of it in
  // the constructor.
  doc.storage_->text.assign(text);
  Parser parser(*doc.storage_);
  doc.root_ = parser.ParseRoot();
  return doc;
}

const Value* Value::Find(std::string_view name) const {
  if (kind_ != Kind::Object) WrongKind(kind_, "an object");
  // Searching from the back makes the last of several equal names win: for {"a":1,"a":2},
  // Find("a") gives 2 while Members lists both. A missing name gives nullptr, unlike a member
  // whose value is null, which gives a value of kind Null.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it)
    if (it->name == name) return it->value;
  return nullptr;
}

const std::vector<Member>& Value::Members() const {
  if (kind_ != Kind::Object) WrongKind(kind_, "an object");
  return members_;
}

const std::vector<const Value*>& Value::Elements() const {
  if (kind_ != Kind::Array) WrongKind(kind_, "an array");
  return elements_;
}

const Value& Value::operator[](size_t i) const {
  // Elements raises the wrong-kind failure first, so the index is checked only on an array.
  const auto& e = Elements();
  if (i >= e.size()) Fail(FailureKind::Index, "Index was outside the bounds of the array.");
  return *e[i];
}

const std::string& Value::GetString() const {
  if (kind_ != Kind::String) WrongKind(kind_, "a string");
  return text_;
}

double Value::GetDouble() const {
  if (kind_ != Kind::Number) WrongKind(kind_, "a number");
  return number_;
}

// A value that is not a number is a failure, but a number that is not a plain 32-bit integer gives
// none. The spelling decides, not the value: 1.0 and 1e3 give none, and so does 2147483648, which
// is one past the range.
std::optional<int32_t> Value::TryGetInt32() const {
  if (kind_ != Kind::Number) WrongKind(kind_, "a number");
  if (raw_.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
  int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(raw_.data(), raw_.data() + raw_.size(), v);
  if (ec != std::errc() || ptr != raw_.data() + raw_.size()) return std::nullopt;
  return v;
}

bool Value::GetBool() const {
  if (!IsBool()) WrongKind(kind_, "a boolean");
  return kind_ == Kind::True;
}

}  // namespace omr::json
