/*
 * Fixes how template JSON becomes a Plantilla: defaults, number and truth rules, kept option text,
 * and the failures for bad input. Most tests build a small JSON text, read it through Leer and
 * compare fields. FalloDe and MensajeDe turn a thrown Failure into its kind or its message, so
 * tables can list bad inputs beside the expected outcome. Scalar members are lenient and fall back
 * to defaults, while wrong elements inside arrays make the whole read fail. The last test enters
 * through a parsed JSON value instead of text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "omr/model/Plantilla.h"
#include "omr/model/Records.h"

using namespace omr;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// The explicit string_view picks the text entry; DesdeJson can also be given a parsed JSON value.
Plantilla Leer(const std::string& json) { return Plantilla::DesdeJson(std::string_view(json)); }

// The kind of the failure a template text gives; it must be a platform failure, never a
// reading failure.
std::optional<FailureKind> FalloDe(const std::string& json) {
  try {
    Leer(json);
  } catch (const OmrException& e) {
    // ADD_FAILURE records the problem without leaving the function, so control goes on to the
    // nullopt at the end and the caller's comparison still runs.
    ADD_FAILURE() << json << " gave a reading failure: " << e.what();
  } catch (const Failure& e) {
    return e.kind();
  }
  return std::nullopt;
}

// Returns an empty string when the text reads without failure, so a caller that compares messages
// must first rule out the empty one.
std::string MensajeDe(const std::string& json) {
  try {
    Leer(json);
  } catch (const Failure& e) {
    return e.what();
  }
  return "";
}

// Stricter than == on optionals: two NaNs match, and 0 and -0 differ. The number table needs both,
// as "-NaN" must give NaN and "-0" must keep its sign.
bool SameOpt(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (std::isnan(*a) || std::isnan(*b)) return std::isnan(*a) && std::isnan(*b);
  return *a == *b && std::signbit(*a) == std::signbit(*b);
}

std::string Show(std::optional<double> v) { return v ? std::to_string(*v) : "none"; }

}  // namespace

// With that inheritance, the first handler in FalloDe would catch each Failure and the kind would
// never be returned.
static_assert(!std::is_base_of_v<OmrException, Failure>, "a template failure must not be a reading failure");

TEST(Plantilla, EmptyObjectGivesDefaults) {
  const Plantilla p = Leer("{}");
  EXPECT_EQ(p.page_width, 0);
  EXPECT_EQ(p.page_height, 0);
  EXPECT_EQ(p.dropout_channel, "red");
  // This tests presence, not value: an optional holding 0 converts to true, so a reader that
  // stored 0 for a missing member would be caught here.
  for (auto v : {p.bubble_radius, p.fill_threshold, p.reg_size, p.mark_x, p.mark_x_right, p.mark_w, p.mark_h})
    EXPECT_FALSE(v) << "an optional number must stay none";
  EXPECT_TRUE(p.row_marks.empty() && p.header_row_marks.empty() && p.registration.empty() && p.blocks.empty());
  EXPECT_FALSE(p.codigo);
  EXPECT_FALSE(p.orientacion);
}

TEST(Plantilla, FullTemplate) {
  // Two numbers are given as strings on purpose, page_height "1100" and the orientation's h "12":
  // scalar members accept numeric text.
  const Plantilla p = Leer(R"({"page_width": 850, "page_height": "1100", "dropout_channel": "blue",
    "bubble_radius": 9, "fill_threshold": 0.3, "reg_size": 22, "mark_x": 18, "mark_x_right": 830,
    "mark_w": 12, "mark_h": 5, "row_marks": [100, 120.5], "header_row_marks": [40],
    "codigo": true, "registration": [[20, 20], [830, 20], [20, 1080], [830, 1080]],
    "orientacion": {"x": 425, "y": 30, "w": 40, "h": "12"},
    "blocks": [{"name": "respuestas_1", "type": "choice", "options": ["A", "B"], "question_start": 1,
      "num_questions": 20, "origin": [100, 100], "question_step": [0, 20], "option_step": [25, 0],
      "ring_r": 11}]})");
  EXPECT_EQ(p.page_width, 850);
  EXPECT_EQ(p.page_height, 1100);
  EXPECT_EQ(p.dropout_channel, "blue");
  EXPECT_EQ(p.bubble_radius, 9);
  EXPECT_EQ(p.fill_threshold, 0.3);
  EXPECT_EQ(p.reg_size, 22);
  EXPECT_EQ(p.mark_x, 18);
  EXPECT_EQ(p.mark_x_right, 830);
  EXPECT_EQ(p.mark_w, 12);
  EXPECT_EQ(p.mark_h, 5);
  EXPECT_EQ(p.row_marks, (std::vector<double>{100, 120.5}));
  EXPECT_EQ(p.header_row_marks, (std::vector<double>{40}));
  EXPECT_TRUE(p.codigo);
  ASSERT_EQ(p.registration.size(), 4u);
  EXPECT_EQ(p.registration[3], (std::vector<double>{830, 1080}));
  ASSERT_TRUE(p.orientacion);
  EXPECT_EQ(p.orientacion->x, 425);
  EXPECT_EQ(p.orientacion->y, 30);
  EXPECT_EQ(p.orientacion->w, 40);
  EXPECT_EQ(p.orientacion->h, 12);
  ASSERT_EQ(p.blocks.size(), 1u);
  const Plantilla::Bloque& b = p.blocks[0];
  EXPECT_EQ(b.name, "respuestas_1");
  EXPECT_EQ(b.type, "choice");
  EXPECT_EQ(b.options, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(b.question_start, 1);
  EXPECT_EQ(b.num_questions, 20);
  EXPECT_EQ(b.origin, (std::vector<double>{100, 100}));
  EXPECT_EQ(b.question_step, (std::vector<double>{0, 20}));
  EXPECT_EQ(b.option_step, (std::vector<double>{25, 0}));
  EXPECT_EQ(b.ring_r, 11);
}

// The later value replaces the earlier one whole, with no merging: the two blocks arrays give b
// and c, not a, b and c.
TEST(Plantilla, RepeatedMemberCountsAtItsLastOccurrence) {
  const Plantilla p = Leer(R"({"page_width": 1, "page_width": 2, "orientacion": {"x": 1}, "orientacion": {"x": 2},
    "blocks": [{"name": "a"}], "blocks": [{"name": "b"}, {"name": "c"}]})");
  EXPECT_EQ(p.page_width, 2);
  ASSERT_TRUE(p.orientacion);
  EXPECT_EQ(p.orientacion->x, 2);
  ASSERT_EQ(p.blocks.size(), 2u);
  EXPECT_EQ(p.blocks[0].name, "b");
}

TEST(Plantilla, NumberRule) {
  // Overflow is not an error: 1e400 becomes infinity and 1e-400 becomes zero, each keeping its
  // sign. Text that is no number gives none. Spaces, tabs and line feeds around digits are
  // dropped, but U+00A0 is accepted around the infinity words and not before a 5. Trailing NULs
  // are tolerated, while group separators, hex and a lone exponent mark are not.
  struct {
    const char* value;
    std::optional<double> want;
  } cases[] = {
      {"850", 850},
      {R"(" 850 ")", 850},
      {R"("\t850\n")", 850},
      {R"("8.5e2")", 850},
      {R"("+5")", 5},
      {R"("5.")", 5},
      {R"(".5")", 0.5},
      {R"("-0")", -0.0},
      {R"("5\u0000\u0000")", 5},
      {R"("1e400")", kInf},
      {R"("infinity")", kInf},
      {R"("INFINITY")", kInf},
      {R"("\u00A0-Infinity\u3000")", -kInf},
      {R"("+Infinity")", kInf},
      {R"("-NaN")", kNaN},
      {R"("nan")", kNaN},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0.1", 0.1},
      {R"("1,000")", std::nullopt},
      {R"("abc")", std::nullopt},
      {R"("")", std::nullopt},
      {R"(".")", std::nullopt},
      {R"("1e")", std::nullopt},
      {R"("- 5")", std::nullopt},
      {R"("0x10")", std::nullopt},
      {R"("\u00A05")", std::nullopt},
      {R"("-Infinity5")", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"a": 1})", std::nullopt},
  };
  for (const auto& c : cases) {
    // The same value goes into an optional member and a plain one, so one row checks both ways of
    // handling a value that is no number.
    const std::string json = std::string(R"({"page_width": )") + c.value + R"(, "bubble_radius": )" + c.value + "}";
    const Plantilla p = Leer(json);
    EXPECT_TRUE(SameOpt(p.bubble_radius, c.want)) << c.value << " gave " << Show(p.bubble_radius);
    // page_width has no "none" state, so unusable input shows up as 0: "abc" leaves bubble_radius
    // unset and page_width at 0.
    EXPECT_TRUE(SameOpt(p.page_width, c.want.value_or(0))) << c.value << " gave page_width " << p.page_width;
  }
}

TEST(Plantilla, DropoutChannelKeepsAnyStringEvenEmpty) {
  // The type decides, not the content: "" and "Red " are stored as given, trailing space included,
  // and values of another type fall back to "red".
  struct {
    const char* value;
    const char* want;
  } cases[] = {{R"("")", ""}, {R"("blue")", "blue"}, {R"("Red ")", "Red "}, {"null", "red"}, {"5", "red"}, {"[]", "red"}};
  for (const auto& c : cases)
    EXPECT_EQ(Leer(std::string(R"({"dropout_channel": )") + c.value + "}").dropout_channel, c.want) << c.value;
}

TEST(Plantilla, TruthinessRule) {
  // Numbers are judged by their value as a double, so 1e-400 underflows to zero and is false.
  // Strings are judged by their text: "" and "0" are false, but "00", " 0" and even "false" are
  // true. Arrays and objects are true once they hold an element, whatever it is, as [0] shows.
  struct {
    const char* value;
    bool want;
  } cases[] = {
      {"true", true},        {"false", false},      {"null", false},    {"0", false},        {"-0", false},
      {"0.0", false},        {"0e7", false},        {"1e-400", false},  {"1e400", true},     {"-2", true},
      {R"("")", false},      {R"("0")", false},     {R"("00")", true},  {R"(" 0")", true},   {R"("0.0")", true},
      {R"("false")", true},  {"[]", false},         {"[0]", true},      {"{}", false},       {R"({"a": null})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Leer(std::string(R"({"codigo": )") + c.value + "}").codigo, c.want) << c.value;
}

TEST(Plantilla, NumberArraysAndRegistration) {
  // A member of the wrong container type counts as absent and gives an empty list. A wrong element
  // inside a real array is a failure instead, as FailureKinds shows.
  EXPECT_TRUE(Leer(R"({"row_marks": "100", "header_row_marks": {"a": 1}})").row_marks.empty());
  EXPECT_TRUE(Leer(R"({"registration": {"a": [1, 2]}})").registration.empty());
  EXPECT_TRUE(Leer(R"({"registration": null})").registration.empty());

  // Short and empty entries stay in place and are not skipped, so the positions of the marks match
  // the text.
  const Plantilla p = Leer(R"({"registration": [[1, 2], [3], []]})");
  ASSERT_EQ(p.registration.size(), 3u) << "the reader must accept entries of any length";
  EXPECT_EQ(p.registration[0], (std::vector<double>{1, 2}));
  EXPECT_EQ(p.registration[1], (std::vector<double>{3}));
  EXPECT_TRUE(p.registration[2].empty());
}

// The value's truthiness is decided first: falsy values mean no box. Of the truthy ones, objects
// give a box and the other types fail with InvalidOperation.
TEST(Plantilla, OrientationRule) {
  const Plantilla solo = Leer(R"({"orientacion": {"x": 5}})");
  ASSERT_TRUE(solo.orientacion);
  EXPECT_EQ(solo.orientacion->x, 5);
  EXPECT_EQ(solo.orientacion->y, 0);
  // Missing x and y become 0, but w and h stay unset, so code that uses the box can tell that no
  // size was given.
  EXPECT_FALSE(solo.orientacion->w || solo.orientacion->h);

  // The text "x" for w is not a number and leaves w unset; it does not make the read fail.
  const Plantilla otras = Leer(R"({"orientacion": {"z": 1, "w": "x"}})");
  ASSERT_TRUE(otras.orientacion) << "an object with members but none of the keys still gives a box";
  EXPECT_EQ(otras.orientacion->x, 0);
  EXPECT_FALSE(otras.orientacion->w);

  for (const char* falsy : {"{}", "0", R"("")", R"("0")", "[]", "false", "null"})
    EXPECT_FALSE(Leer(std::string(R"({"orientacion": )") + falsy + "}").orientacion) << falsy;
  for (const char* bad : {"true", "1", R"("a")", "[1]"})
    EXPECT_EQ(FalloDe(std::string(R"({"orientacion": )") + bad + "}"), FailureKind::InvalidOperation) << bad;
}

TEST(Plantilla, BlockDefaults) {
  const Plantilla p = Leer(R"({"blocks": [{}]})");
  ASSERT_EQ(p.blocks.size(), 1u);
  const Plantilla::Bloque& b = p.blocks[0];
  EXPECT_EQ(b.name, "");
  EXPECT_EQ(b.type, "");
  EXPECT_TRUE(b.options.empty());
  // Numbering starts at 1 by default but the count is 0, so an empty block describes no questions.
  EXPECT_EQ(b.question_start, 1);
  EXPECT_EQ(b.num_questions, 0);
  EXPECT_TRUE(b.origin.empty() && b.question_step.empty() && b.option_step.empty());
  EXPECT_FALSE(b.ring_r);

  EXPECT_TRUE(Leer(R"({"blocks": {"name": "x"}})").blocks.empty()) << "a blocks member that is no array counts as absent";
  // A name or type that is not a string gives an empty string, not the number's text. Option
  // labels behave differently and keep such values as text.
  const Plantilla q = Leer(R"({"blocks": [{"name": 5, "type": null}]})");
  EXPECT_EQ(q.blocks[0].name, "");
  EXPECT_EQ(q.blocks[0].type, "");
}

TEST(Plantilla, OptionLabelsKeepTheirSourceText) {
  const Plantilla p = Leer(R"({"blocks": [{"options": ["A", 1.50, true, null, {"k": [1,  2], "s": "\u00f1"}, "\u00f1", " B", "A", -0]}]})");
  const std::vector<std::string> want = {"A", "1.50", "true", "null", R"({"k": [1,  2], "s": "\u00f1"})", "ñ", " B", "A", "-0"};
  EXPECT_EQ(p.blocks.at(0).options, want);
  EXPECT_TRUE(Leer(R"({"blocks": [{"options": []}]})").blocks.at(0).options.empty());
}

TEST(Plantilla, QuestionNumbersTruncateAndSaturate) {
  // Fractions are cut toward zero and values beyond 32 bits stop at the nearest limit, so
  // 2147483648 gives 2147483647. The text "x" is no number and gives the defaults 1 and 0, whereas
  // "NaN" is a number and converts to 0 in both fields, so question_start loses its default of 1.
  struct {
    const char* value;
    int32_t start;
    int32_t count;
  } cases[] = {
      {"2.9", 2, 2},
      {"-2.9", -2, -2},
      {"10.7", 10, 10},
      {R"("3")", 3, 3},
      {R"("x")", 1, 0},
      {"null", 1, 0},
      {"[3]", 1, 0},
      {R"("NaN")", 0, 0},
      {"1e12", 2147483647, 2147483647},
      {"-1e12", -2147483648, -2147483648},
      {"2147483648", 2147483647, 2147483647},
      {"2147483647.9", 2147483647, 2147483647},
      {"-2147483648.9", -2147483648, -2147483648},
      {R"("Infinity")", 2147483647, 2147483647},
      {R"("-Infinity")", -2147483648, -2147483648},
  };
  for (const auto& c : cases) {
    const std::string json =
        std::string(R"({"blocks": [{"question_start": )") + c.value + R"(, "num_questions": )" + c.value + "}]}";
    const Plantilla::Bloque b = Leer(json).blocks.at(0);
    EXPECT_EQ(b.question_start, c.start) << "question_start " << c.value;
    EXPECT_EQ(b.num_questions, c.count) << "num_questions " << c.value;
  }
}

TEST(Plantilla, FailureKinds) {
  // The outer object counts as a level. With 63 arrays inside it the depth is 64, the deepest
  // accepted, and with 64 arrays it is 65.
  std::string deep64 = "{\"a\":", deep65 = "{\"a\":";
  for (int i = 0; i < 63; ++i) deep64 += "[";
  for (int i = 0; i < 63; ++i) deep64 += "]";
  deep64 += "}";
  for (int i = 0; i < 64; ++i) deep65 += "[";
  for (int i = 0; i < 64; ++i) deep65 += "]";
  deep65 += "}";
  EXPECT_EQ(FalloDe(deep64), std::nullopt) << "64 levels must be accepted";

  // Malformed text gives Syntax, and that includes comments, trailing commas, a second root,
  // excess depth and a lone surrogate escape. Well-formed JSON of the wrong shape gives
  // InvalidOperation. Two contrasts matter: "200" is refused inside a number array though scalar
  // members accept numeric strings, and options set to null fails though a block with no options
  // member reads well.
  struct {
    std::string json;
    FailureKind want;
  } cases[] = {
      {"", FailureKind::Syntax},
      {" \n ", FailureKind::Syntax},
      {"{} // note", FailureKind::Syntax},
      {"/* note */ {}", FailureKind::Syntax},
      {R"({"row_marks": [1,]})", FailureKind::Syntax},
      {R"({"a": 1,})", FailureKind::Syntax},
      {"{} {}", FailureKind::Syntax},
      {deep65, FailureKind::Syntax},
      {R"({"blocks": [{"options": ["\ud800"]}]})", FailureKind::Syntax},
      {"[]", FailureKind::InvalidOperation},
      {R"("template")", FailureKind::InvalidOperation},
      {"5", FailureKind::InvalidOperation},
      {"null", FailureKind::InvalidOperation},
      {R"({"row_marks": [100, "200"]})", FailureKind::InvalidOperation},
      {R"({"header_row_marks": [null]})", FailureKind::InvalidOperation},
      {R"({"registration": [[1, 2], 5]})", FailureKind::InvalidOperation},
      {R"({"registration": [[1, "2"]]})", FailureKind::InvalidOperation},
      {R"({"blocks": [1]})", FailureKind::InvalidOperation},
      {R"({"blocks": [{}, "b"]})", FailureKind::InvalidOperation},
      {R"({"blocks": [{"options": null}]})", FailureKind::InvalidOperation},
      {R"({"blocks": [{"options": "A"}]})", FailureKind::InvalidOperation},
      {R"({"blocks": [{"options": {}}]})", FailureKind::InvalidOperation},
      {R"({"blocks": [{"origin": [1, "2"]}]})", FailureKind::InvalidOperation},
      {R"({"blocks": [{"option_step": [true]}]})", FailureKind::InvalidOperation},
  };
  for (const auto& c : cases) EXPECT_EQ(FalloDe(c.json), c.want) << c.json;
}

TEST(Plantilla, FirstFailureInReadOrderWins) {
  // Each pair: a template with two faults, and the fault read first on its own. Member order
  // in the text does not matter; the reader's order does.
  struct {
    // The pairs fix this order: row_marks before orientacion, registration before blocks,
    // orientacion before blocks and, within a block, options before origin. Reordering the reads
    // changes which message a user sees.
    const char* both;
    const char* first;
  } cases[] = {
      {R"({"orientacion": true, "row_marks": ["1"]})", R"({"row_marks": ["1"]})"},
      {R"({"blocks": [1], "registration": [5]})", R"({"registration": [5]})"},
      {R"({"blocks": [{"options": null}], "orientacion": 1})", R"({"orientacion": 1})"},
      {R"({"blocks": [{"origin": ["1"], "options": 5}]})", R"({"blocks": [{"options": 5}]})"},
  };
  for (const auto& c : cases) {
    // Messages are compared because the kind would not tell the two faults apart: each of these is
    // an InvalidOperation.
    const std::string first = MensajeDe(c.first);
    // Without this check, two texts that both read without failure would give equal empty messages
    // and pass.
    ASSERT_FALSE(first.empty()) << c.first;
    EXPECT_EQ(MensajeDe(c.both), first) << c.both << " must report the failure of " << c.first;
  }
}

TEST(Plantilla, ValueEntryReadsAMemberOfTheCallersDocument) {
  Plantilla p;
  {
    // The inner scope destroys the document before the checks run, so a template that kept views
    // into its text would be left dangling.
    const json::Document doc = json::Document::Parse(R"({"imagen": "a.jpg", "plantilla": {"page_width": 8.5,
      "blocks": [{"name": "grupo", "options": ["1.50", 2.50]}]}})");
    p = Plantilla::DesdeJson(*doc.Root().Find("plantilla"));
  }
  // The document is gone; the template holds copies.
  EXPECT_EQ(p.page_width, 8.5);
  ASSERT_EQ(p.blocks.size(), 1u);
  EXPECT_EQ(p.blocks[0].name, "grupo");
  // The string "1.50" and the bare number 2.50 both become label text, and the number keeps its
  // final zero.
  EXPECT_EQ(p.blocks[0].options, (std::vector<std::string>{"1.50", "2.50"}));

  // The root type is checked on this entry too: an array is refused just as it is when read from
  // text.
  const json::Document arr = json::Document::Parse("[1]");
  EXPECT_THROW(Plantilla::DesdeJson(arr.Root()), Failure);
}
