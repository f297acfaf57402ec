/*
 * Pins the exact text the JSON layer emits: numbers, quoted strings and whole documents built
 * through Writer. Two small helpers turn an append call into a returned string, so tables can set
 * an input beside its expected text. Number text is also parsed back, which ties FormatDouble to
 * DecimalToDouble. The Writer tests make calls in document order, then in wrong orders, and read
 * the kind of each refusal through KindOf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "omr/json/Text.h"
#include "omr/json/Unassigned.h"
#include "omr/json/Writer.h"
#include "tests/support/Fallo.h"

using namespace omr;
using namespace omr::json;
using omr::pintor::KindOf;

namespace {

// Starts from an empty string, so the result is exactly what AppendQuoted adds, surrounding quotes
// included.
std::string Quoted(std::string_view utf8) {
  std::string s;
  AppendQuoted(s, utf8);
  return s;
}

std::string Cp(uint32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}


}  // namespace

TEST(FormatDouble, PlainAndExponentForms) {
  // The rows sit on both sides of each switch of form: 0.0001 stays plain and 0.00001 becomes
  // 1E-05, while 1e16 stays plain and 1e17 becomes 1E+17. Near 1.2e16 doubles are 2 apart, so the
  // literal ending in 567 is already stored as the one ending in 568.
  const struct {
    double v;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {2.0, "2"},
      {100.0, "100"},
      {-1.5, "-1.5"},
      {0.125, "0.125"},
      {0.5, "0.5"},
      {123.456, "123.456"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-05"},
      {0.0000099999, "9.9999E-06"},
      {0.00000015, "1.5E-07"},
      {-2.5e-7, "-2.5E-07"},
      {1e15, "1000000000000000"},
      {1e16, "10000000000000000"},
      {12345678901234567.0, "12345678901234568"},
      {1e17, "1E+17"},
      {1.5e17, "1.5E+17"},
      {123456789012345680.0, "1.2345678901234568E+17"},
      {1e21, "1E+21"},
      {1e100, "1E+100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {5e-324, "5E-324"},
      {2.2250738585072014e-308, "2.2250738585072014E-308"},
      {1.7976931348623157e308, "1.7976931348623157E+308"},
      {-1.7976931348623157e308, "-1.7976931348623157E+308"},
  };
  for (const auto& c : cases) {
    const std::string text = FormatDouble(c.v);
    EXPECT_EQ(text, c.text) << "for " << c.text;
    // Every text must read back to the very same double.
    const double back = DecimalToDouble(text);
    // Negative zero equals zero under ==, so the sign needs its own check or a lost "-0" would
    // pass.
    EXPECT_EQ(std::signbit(back), std::signbit(c.v)) << c.text;
    EXPECT_EQ(back, c.v) << c.text << " does not round-trip";
  }
}

// JSON has no number form for NaN or the infinities, so the formatter must fail instead of
// returning text.
TEST(FormatDouble, RefusesNonFinite) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(KindOf([&] { FormatDouble(v); }), FailureKind::Argument) << v;
}

TEST(AppendQuoted, EscapeClasses) {
  // The input is a std::string because one row holds a NUL, which would end a C string early.
  // Characters above U+FFFF are escaped as surrogate pairs: 0x1F600 - 0x10000 = 0xF600, whose
  // upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain <>&'`+/ text", "plain <>&'`+/ text"},
      {"\"", R"(\")"},
      {"\\", R"(\\)"},
      {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
      {std::string(1, '\0'), R"(\u0000)"},
      {"\x01\x1F", R"(\u0001\u001F)"},
      {"\x0B", R"(\u000B)"},
      {"\x7F", R"(\u007F)"},
      {Cp(0x85) + Cp(0x9F), R"(\u0085\u009F)"},
      {Cp(0xA0), R"(\u00A0)"},
      {Cp(0x1680) + Cp(0x2000) + Cp(0x200A), R"(\u1680\u2000\u200A)"},
      {Cp(0x202F) + Cp(0x205F) + Cp(0x3000), R"(\u202F\u205F\u3000)"},
      {Cp(0x2028) + Cp(0x2029), R"(\u2028\u2029)"},
      {Cp(0xFEFF), R"(\uFEFF)"},
      {Cp(0xE000) + Cp(0xF8FF), R"(\uE000\uF8FF)"},
      {Cp(0x0378), R"(\u0378)"},  // unassigned
      {Cp(0xFDD0) + Cp(0xFDEF), R"(\uFDD0\uFDEF)"},
      {Cp(0xFFFE) + Cp(0xFFFF), R"(\uFFFE\uFFFF)"},
      {Cp(0x10000), R"(\uD800\uDC00)"},
      {Cp(0x1F600), R"(\uD83D\uDE00)"},
      {Cp(0x10FFFF), R"(\uDBFF\uDFFF)"},
      {Cp(0xE0001), R"(\uDB40\uDC01)"},  // astral format character: still a pair
      // Unchanged: letters, the new Unicode 16.0 character U+0897, format characters but the BOM.
      {"ñ é Ω 日本", "ñ é Ω 日本"},
      {Cp(0x0897), "\xE0\xA2\x97"},
      {Cp(0xAD) + Cp(0x200B) + Cp(0x200E), "\xC2\xAD\xE2\x80\x8B\xE2\x80\x8E"},
      {Cp(0xF900) + Cp(0xFFFD), "\xEF\xA4\x80\xEF\xBF\xBD"},
      // Invalid bytes are U+FFFD, written as such.
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quoted(c.in), std::string("\"") + c.out + "\"") << "input " << c.out;
}

TEST(Unassigned, TableMatchesKnownPoints) {
  EXPECT_TRUE(IsUnassignedBmp(0x0378));
  EXPECT_TRUE(IsUnassignedBmp(0xFFFF));
  EXPECT_TRUE(IsUnassignedBmp(0x0896));
  EXPECT_FALSE(IsUnassignedBmp(0x0897)) << "U+0897 was assigned in Unicode 16.0";
  EXPECT_FALSE(IsUnassignedBmp(0x0041));
  EXPECT_FALSE(IsUnassignedBmp(0xD800)) << "surrogates are Cs, not Cn";
  EXPECT_FALSE(IsUnassignedBmp(0xE000)) << "private use is Co, not Cn";
  // 0x1FFFF cut to 16 bits would be 0xFFFF, which is unassigned, so this catches a lookup that
  // drops the high bits.
  EXPECT_FALSE(IsUnassignedBmp(0x1FFFF)) << "the table covers the BMP only";
}

TEST(Writer, CompactDocument) {
  // The text already in the buffer must survive, because the writer appends to a string the caller
  // owns.
  std::string out = "keep:";
  Writer w(out);
  w.StartObject();
  w.Name("a\"b");
  w.StartArray();
  w.Int(-3);
  w.Double(0.5);
  w.Null();
  w.Bool(true);
  w.Bool(false);
  w.String("x");
  w.StartObject();
  w.EndObject();
  w.StartArray();
  w.EndArray();
  w.EndArray();
  w.Name("n");
  // The magnitude is 2^53 + 1, which a double cannot hold, so a path through double would change
  // the last digit.
  w.Int64(-9007199254740993LL);
  w.Name("n");  // repeated names are written as given
  w.Int(2147483647);
  // All inner containers are closed here, but the root object is still open, so the document does
  // not count as complete.
  EXPECT_FALSE(w.Complete());
  w.EndObject();
  EXPECT_TRUE(w.Complete());
  EXPECT_EQ(out, R"(keep:{"a\"b":[-3,0.5,null,true,false,"x",{},[]],"n":-9007199254740993,"n":2147483647})");
}

TEST(Writer, StructureIsChecked) {
  std::string out;
  // Lambdas without captures convert to plain function pointers, so each row can carry its own
  // call sequence. The last call in a row is the one that breaks the structure.
  const struct {
    const char* what;
    void (*run)(Writer&);
  } misuses[] = {
      {"name at the root", [](Writer& w) { w.Name("a"); }},
      {"name inside an array", [](Writer& w) { w.StartArray(); w.Name("a"); }},
      {"value in an object without name", [](Writer& w) { w.StartObject(); w.Int(1); }},
      {"two names in a row", [](Writer& w) { w.StartObject(); w.Name("a"); w.Name("b"); }},
      {"end object after a name", [](Writer& w) { w.StartObject(); w.Name("a"); w.EndObject(); }},
      {"end array in an object", [](Writer& w) { w.StartObject(); w.EndArray(); }},
      {"end object in an array", [](Writer& w) { w.StartArray(); w.EndObject(); }},
      {"end with nothing open", [](Writer& w) { w.EndArray(); }},
      {"second root value", [](Writer& w) { w.Int(1); w.Int(2); }},
      {"value after the root closed", [](Writer& w) { w.StartArray(); w.EndArray(); w.Null(); }},
  };
  for (const auto& m : misuses) {
    out.clear();
    // Each row needs a new writer, since the nesting state left by one sequence would affect the
    // next.
    Writer w(out);
    EXPECT_EQ(KindOf([&] { m.run(w); }), FailureKind::InvalidOperation) << m.what;
  }
}

// The number has to be checked before the separator is written. Otherwise the refused value would
// leave "[1," in the buffer.
TEST(Writer, NonFiniteDoubleWritesNothing) {
  std::string out;
  Writer w(out);
  w.StartArray();
  w.Int(1);
  EXPECT_EQ(KindOf([&] { w.Double(std::nan("")); }), FailureKind::Argument);
  EXPECT_EQ(out, "[1") << "no comma or text may be written for a refused number";
}
