#pragma once
// A small JSON document reader: strict RFC 8259, nesting depth at most 64, values keep
// their kind, their decoded text and their raw source text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "omr/json/Failure.h"

namespace omr::json {

enum class Kind { Null, False, True, Number, String, Array, Object };

class Value;

struct Member {
  std::string name;  // decoded
  const Value* value;
};

// One parsed value. Values live inside their Document and are valid while it lives.
class Value {
 public:
  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsBool() const { return kind_ == Kind::True || kind_ == Kind::False; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsObject() const { return kind_ == Kind::Object; }

  // The exact characters of this value in the parsed text (escapes and spacing as written).
  std::string_view Raw() const { return raw_; }

  // Object member by exact (decoded) name, the last occurrence of a repeated name; nullptr
  // when absent. Invalid operation when this is not an object.
  const Value* Find(std::string_view name) const;
  // Members in document order. Invalid operation when this is not an object.
  const std::vector<Member>& Members() const;

  // Array elements in order. Invalid operation when this is not an array.
  const std::vector<const Value*>& Elements() const;
  size_t Size() const { return Elements().size(); }
  // Checked element access: index failure outside 0..Size()-1.
  const Value& operator[](size_t i) const;

  // Decoded text of a string; invalid operation for any other kind.
  const std::string& GetString() const;
  // The nearest double of a number (beyond the range: +-infinity; below the smallest
  // subnormal: +-0). Invalid operation for any other kind.
  double GetDouble() const;
  // A number written without fraction part or exponent within the signed 32-bit range;
  // none for any other number. Invalid operation for any other kind.
  std::optional<int32_t> TryGetInt32() const;
  bool GetBool() const;  // invalid operation unless true or false

 private:
  friend class Document;
  friend class Parser;
  Kind kind_ = Kind::Null;
  std::string_view raw_;
  std::string text_;  // decoded string
  double number_ = 0;
  std::vector<const Value*> elements_;
  std::vector<Member> members_;
};

// A parsed text. Owns a copy of the text and every value.
class Document {
 public:
  // Parses the whole text: exactly one value with optional white space around it; no comments,
  // no trailing commas, at most 64 levels of nesting, unpaired surrogates refused. Failures
  // are of the syntax kind.
  static Document Parse(std::string_view text);

  const Value& Root() const { return *root_; }

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

 private:
  Document();
  struct Storage;
  std::unique_ptr<Storage> storage_;
  const Value* root_ = nullptr;
  friend class Parser;
};

}  // namespace omr::json
