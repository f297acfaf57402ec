/*
 * Checks the strict JSON reader through Document::Parse and the Value tree it yields: what it
 * refuses, how deep and how large a document may be, and how values give back their text and
 * numbers. Failures are compared by kind, so malformed text, a wrong use of a value, a bad index
 * and an exceeded limit must stay distinct. Values are reached by reference from the document's
 * root, so the tests keep the Document alive while they use them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "omr/json/Json.h"
#include "tests/support/Fallo.h"

using namespace omr;
using namespace omr::json;
using omr::pintor::KindOf;

namespace {

// Arrays and objects alternate so that both count towards the depth; the closing loop runs
// backwards to match them. Nested(3) is [{"k":[1]}].
std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += i % 2 ? "{\"k\":" : "[";
  s += "1";
  for (int i = levels - 1; i >= 0; --i) s += i % 2 ? "}" : "]";
  return s;
}

}  // namespace

TEST(JsonReader, RefusesWhatStrictJsonRefuses) {
  // The UTF-8 byte order mark is refused here, since removing it belongs to DecodeTextFile. The
  // last literal is split because "\xA01" would be read as one hex escape.
  const char* bad[] = {
      "", " \n ", "[1,]", "{\"a\":1,}", "[1,,2]", "// c\n1", "/* c */ 1", "1 /* c */", "1 2", "{} x",
      "01", "-01", "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "NaN", "Infinity", "-Infinity",
      "tru", "nul", "True", "'a'", "[1 2]", "{\"a\" 1}", "{1:2}", "{\"a\":}", "[", "{", "\"abc",
      "\"\\x\"", "\"\\u12G4\"", "\"a\tb\"", "\"a\nb\"", "\"\\uD800\"", "\"\\uDC00\"", "\"\\uD800\\u0041\"",
      "\"\\uD800x\"", "\"\xFF\"", "\"\xC3\"", "\xEF\xBB\xBF{}", "\f1", "\xC2\xA0" "1",
  };
  for (const char* text : bad)
    EXPECT_EQ(KindOf([&] { Document::Parse(text); }), FailureKind::Syntax) << "accepted: " << text;
}

TEST(JsonReader, DepthLimitIs64) {
  EXPECT_NO_THROW(Document::Parse(Nested(64))) << "64 levels must be accepted";
  EXPECT_EQ(KindOf([] { Document::Parse(Nested(65)); }), FailureKind::Syntax) << "65 levels must fail";
  // Far beyond the limit, the reader must still end in a failure instead of exhausting the stack.
  EXPECT_EQ(KindOf([] { Document::Parse(std::string(100000, '[')); }), FailureKind::Syntax);
}

TEST(JsonReader, ValuesKeepKindTextAndRawSource) {
  const auto doc = Document::Parse(
      " {\"options\": [ \"A\\u00f1\", 1.50, true, null, {\"a\" : [1, 2]}, -0, \"\\/\\uD83D\\uDE00\" ]} ");
  const Value& o = *doc.Root().Find("options");
  ASSERT_EQ(o.Size(), 7u);
  EXPECT_EQ(o[0].GetString(), "A\xC3\xB1");
  EXPECT_EQ(o[0].Raw(), "\"A\\u00f1\"") << "raw text keeps escapes as written";
  EXPECT_EQ(o[1].Raw(), "1.50");
  EXPECT_EQ(o[1].GetDouble(), 1.5);
  EXPECT_EQ(o[2].Raw(), "true");
  EXPECT_TRUE(o[2].GetBool());
  EXPECT_EQ(o[3].Raw(), "null");
  EXPECT_EQ(o[4].Raw(), "{\"a\" : [1, 2]}") << "raw text keeps inner spacing";
  // -0 equals 0 in a comparison, so only the sign bit shows that the sign was kept.
  EXPECT_TRUE(std::signbit(o[5].GetDouble()));
  EXPECT_EQ(o[6].GetString(), "/\xF0\x9F\x98\x80");
  EXPECT_EQ(doc.Root().Raw().front(), '{') << "raw text excludes surrounding white space";
}

TEST(JsonReader, RepeatedNameFoundAtLastOccurrence) {
  const auto doc = Document::Parse(R"({"b":1,"a":2,"b":{"x":3},"B":4})");
  const Value& root = doc.Root();
  ASSERT_TRUE(root.Find("b"));
  // The first "b" is the number 1, so finding an object proves that the later one won.
  EXPECT_TRUE(root.Find("b")->IsObject());
  EXPECT_EQ(root.Find("B")->GetDouble(), 4) << "names compare case-sensitively";
  EXPECT_EQ(root.Find("c"), nullptr);
  std::string order;
  for (const Member& m : root.Members()) order += m.name;
  EXPECT_EQ(order, "babB") << "members enumerate in document order, repeats included";
}

TEST(JsonReader, NumbersBeyondTheDoubleRange) {
  const auto doc = Document::Parse("[1e400,-1e400,1e-400,-1e-400,5e-324,1.7976931348623157e308,0.1]");
  const auto& a = doc.Root();
  // Too large a number is not an error: it reads as infinity with its sign, and too small a one as
  // zero with its sign.
  EXPECT_EQ(a[0].GetDouble(), HUGE_VAL);
  EXPECT_EQ(a[1].GetDouble(), -HUGE_VAL);
  EXPECT_EQ(a[2].GetDouble(), 0.0);
  EXPECT_FALSE(std::signbit(a[2].GetDouble()));
  EXPECT_TRUE(std::signbit(a[3].GetDouble())) << "a tiny negative number reads as -0";
  EXPECT_EQ(a[4].GetDouble(), 5e-324);
  EXPECT_EQ(a[5].GetDouble(), 1.7976931348623157e308);
  EXPECT_EQ(a[6].GetDouble(), 0.1);
}

TEST(JsonReader, Int32IsExact) {
  // The form decides as well as the value: 1.0 and 1e2 are whole numbers but give no result,
  // because a fraction or exponent is not accepted.
  const struct {
    const char* text;
    std::optional<int32_t> v;
  } cases[] = {
      {"0", 0}, {"-0", 0}, {"65", 65}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"1.0", std::nullopt}, {"1e2", std::nullopt}, {"1E0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Document::Parse(c.text).Root().TryGetInt32(), c.v) << c.text;
}

TEST(JsonReader, WrongKindAndIndexFailures) {
  const auto doc = Document::Parse(R"([1,"s",null])");
  const Value& a = doc.Root();
  EXPECT_EQ(KindOf([&] { a.Find("x"); }), FailureKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { a.Members(); }), FailureKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { a[0].GetString(); }), FailureKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { a[1].GetDouble(); }), FailureKind::InvalidOperation);
  // A string throws even from the Try method; an empty result is kept for numbers that do not fit.
  EXPECT_EQ(KindOf([&] { a[1].TryGetInt32(); }), FailureKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { a[2].GetBool(); }), FailureKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { a[1].Elements(); }), FailureKind::InvalidOperation);
  EXPECT_EQ(KindOf([&] { a[3]; }), FailureKind::Index);
}

TEST(JsonReader, DocumentOutlivesMoves) {
  auto doc = Document::Parse("[\"ab\"]");  // short text: must not live in a moved-from buffer
  // Such a short std::string is commonly stored inside the object itself, so moving it changes the
  // address of its characters and would leave views into it dangling.
  Document moved = std::move(doc);
  EXPECT_EQ(moved.Root()[0].Raw(), "\"ab\"");
  EXPECT_EQ(moved.Root().Raw(), "[\"ab\"]");
}

TEST(JsonReader, ValueCountIsBounded) {
  std::string many = "[";
  // With the last 0 this makes 1,048,577 elements. The text is well formed, so the refusal must be
  // Limit and not Syntax.
  for (int i = 0; i < (1 << 20); ++i) many += "0,";
  many += "0]";
  EXPECT_EQ(KindOf([&] { Document::Parse(many); }), FailureKind::Limit);
}
