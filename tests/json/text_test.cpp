/*
 * Checks the conversions between text and numbers and the repair of badly encoded text, mostly by
 * tables of input and expected result. The number parsers answer unusable text with an empty
 * optional, while DecimalToDouble turns numbers out of range into infinity or a signed zero. The
 * decoding functions do not fail on the bad input tried here but put U+FFFD in its place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "omr/json/Text.h"

using namespace omr::json;

namespace {
constexpr double kInf = HUGE_VAL;
// Marks a case whose result must be NaN.
constexpr double kNaN = __builtin_nan("");

// Builds the string byte by byte, so zero bytes stay in it; a plain literal converted to
// std::string would end at the first one.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}
}  // namespace

TEST(ParseFixedDouble, NumericFormAndSpecialWords) {
  using namespace std::string_literals;
  // Numbers and words follow different rules: trailing zero bytes are allowed after 5 but not
  // after Infinity, and Unicode spaces may surround Infinity but not 5. The s suffix keeps those
  // zero bytes in the string.
  const struct {
    std::string text;
    std::optional<double> v;
  } cases[] = {
      {" 850 ", 850}, {"\t850\r\n", 850}, {"8.5e2", 850}, {"+8.5E+2", 850}, {"-5", -5}, {"5.", 5},
      {".5", 0.5}, {"-.5", -0.5}, {"5.25", 5.25}, {"5\0\0"s, 5}, {"1e400", kInf}, {"-1e400", -kInf},
      {"1e-400", 0.0}, {"0.1", 0.1}, {"00012", 12},
      {"", std::nullopt}, {" ", std::nullopt}, {".", std::nullopt}, {"1,000", std::nullopt},
      {"1,5", std::nullopt}, {"abc", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"- 5", std::nullopt}, {"+-5", std::nullopt}, {"5-", std::nullopt}, {"(5)", std::nullopt},
      {"0x10", std::nullopt}, {"$5", std::nullopt}, {"1 000", std::nullopt}, {"1..2", std::nullopt},
      {"\xC2\xA0" "5", std::nullopt},  // the numeric form allows ASCII white space only
      {"infinity", kInf}, {"INFINITY", kInf}, {"-Infinity", -kInf}, {"+infinity", kInf},
      {"\xC2\xA0 Infinity\xE3\x80\x80", kInf}, {"nan", kNaN}, {"+NaN", kNaN}, {"-nan", kNaN},
      {"- Infinity", std::nullopt}, {"-+NaN", std::nullopt}, {"Inf", std::nullopt},
      {"+-Infinity", std::nullopt}, {"Infinity\0"s, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = ParseFixedDouble(c.text);
    ASSERT_EQ(got.has_value(), c.v.has_value()) << "for '" << c.text << "'";
    if (!got) continue;
    // NaN is unequal even to itself, so it needs its own check.
    if (std::isnan(*c.v))
      EXPECT_TRUE(std::isnan(*got)) << c.text;
    else
      EXPECT_EQ(*got, *c.v) << c.text;
  }
  EXPECT_TRUE(std::signbit(*ParseFixedDouble("-0")));
}

TEST(ParseInt32, DecimalWithSignAndSpace) {
  // Looser than the JSON reader, with white space, a plus sign and leading zeros allowed, but 4.0
  // is still refused.
  const struct {
    const char* text;
    std::optional<int32_t> v;
  } cases[] = {
      {"42", 42}, {" 42\t", 42}, {"+7", 7}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"00012", 12}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"4.0", std::nullopt}, {"", std::nullopt},
      {"-", std::nullopt}, {"1 2", std::nullopt}, {"0x1", std::nullopt}, {"- 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInt32(c.text), c.v) << "for '" << c.text << "'";
}

TEST(DecimalToDouble, OutOfRangeBySignAndMagnitude) {
  EXPECT_EQ(DecimalToDouble("1e99999999999999999999999"), kInf);
  // Exponent and leading zeros must be weighed together: 1e-10 times 1e320 is 1e310, beyond the
  // largest double.
  EXPECT_EQ(DecimalToDouble("-0.0000000001e320"), -kInf);
  EXPECT_EQ(DecimalToDouble("123456789012345678901234567890e-400"), 0.0);
  EXPECT_TRUE(std::signbit(DecimalToDouble("-1e-99999999999999999999")));
  EXPECT_EQ(DecimalToDouble("1.7976931348623159e308"), kInf) << "rounds up beyond the largest double";
  EXPECT_EQ(DecimalToDouble("2.4703282292062328e-324"), 5e-324) << "just above half the smallest subnormal";
}

TEST(Utf8, InvalidSequencesBecomeReplacement) {
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(SanitizeUtf8("a\xC3\xB1" "b"), "a\xC3\xB1" "b");
  EXPECT_EQ(SanitizeUtf8("a\xC3"), "a" + r);
  // E0 cannot be followed by 80, so no valid sequence has begun and each byte is replaced by
  // itself.
  EXPECT_EQ(SanitizeUtf8("\xE0\x80\x80"), r + r + r) << "overlong forms";
  EXPECT_EQ(SanitizeUtf8("\xF0\x9F\x98" "x"), r + "x") << "a truncated sequence is one replacement";
  EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), r + r + r) << "encoded surrogates";
  EXPECT_EQ(SanitizeUtf8("\xF4\x90\x80\x80"), r + r + r + r) << "beyond U+10FFFF";
}

TEST(DecodeTextFile, ByteOrderMarks) {
  const std::string r = "\xEF\xBF\xBD";
  // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one must be tried
  // first. A lone surrogate, an odd last byte and a value above U+10FFFF each become one
  // replacement.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"{}", "{}"},
      {Bytes({0xEF, 0xBB, 0xBF, '{', '}'}), "{}"},
      {Bytes({0xFF, 0xFE, 'A', 0, 0xF1, 0}), "A\xC3\xB1"},
      {Bytes({0xFE, 0xFF, 0, 'A', 0xD8, 0x3D, 0xDE, 0x00}), "A\xF0\x9F\x98\x80"},
      {Bytes({0xFF, 0xFE, 0x00, 0xD8, 'A', 0}), r + "A"},
      {Bytes({0xFF, 0xFE, 'A', 0, 'B'}), "A" + r},
      {Bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00}), "A\xF0\x9F\x98\x80"},
      {Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'A', 0, 0x11, 0, 0}), "A" + r},
      {"x\xFFy", "x" + r + "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeTextFile(c.bytes), c.text) << "for " << c.bytes.size() << " bytes";
}
