/*
 * Checks the reading rules on literal numbers, with no image involved. The first half goes through
 * Decidir, which hands ratios and mean levels to OmrReader::DecideUnit and gets back a value, a
 * state and a ratio. The second half skips that step: small helpers build finished decisions and
 * OmrReader::Route turns them into fields, numbered answers and review items. Route adds to the
 * Resultado it is given, so tests that call it repeatedly on one object also check how blocks
 * combine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "tests/support/Fallo.h"

using namespace omr;
using omr::pintor::KindOf;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct Opcion {
  std::string label;
  double ratio;
  double media;
};

// An empty optional and an empty string are different outcomes here: a blank has no value at all,
// while the NaN row expects a value that is "".
struct CasoDecision {
  const char* nombre;
  std::vector<Opcion> opciones;
  double fill, review, ref;
  std::optional<std::string> value;
  std::string estado;
  double ratio;
};

// The means are keyed by label and the ratios keep the option order, which decides both the order
// inside "A|B" and which of two equally dark options comes first.
DecisionUnidad Decidir(const std::vector<Opcion>& opciones, double fill, double review, double ref) {
  std::vector<Entrada> entradas;
  OrderedMap<std::string, double> medias;
  for (const Opcion& o : opciones) {
    entradas.push_back({o.label, o.ratio});
    medias.Set(o.label, o.media);
  }
  return OmrReader::DecideUnit(entradas, fill, review, medias, ref);
}

}  // namespace

TEST(Decisions, DecideUnitTable) {
  // Darkness is judged relative to the darkest marked option: (ref - media) / (ref - darkest
  // media). With ref 220 and darkest 60, a second mark at 180 gives 40/160 = 0.25 and is dropped,
  // 140 gives 0.5 and makes the answer faint, 110 gives about 0.69 and makes a double. If the
  // darkest mark is less than 30 below ref, as with 190.1, levels are not used and the marked
  // options are joined.
  const std::vector<CasoDecision> casos = {
      {"single marked", {{"A", 0.5, 60}}, 0.3, 0.45, 220, "A", "ok", 0.5},
      {"single below fill", {{"A", 0.2, 60}}, 0.3, 0.45, 220, std::nullopt, "blank", 0.2},
      {"single faint", {{"A", 0.35, 60}}, 0.3, 0.45, 220, "A", "faint", 0.35},
      {"top at fill is faint", {{"A", 0.30, 60}, {"B", 0.10, 200}}, 0.30, 0.45, 220, "A", "faint", 0.30},
      {"top at review is ok", {{"A", 0.45, 60}, {"B", 0.10, 200}}, 0.30, 0.45, 220, "A", "ok", 0.45},
      {"light second mark is an erasure",
       {{"A", 0.9, 60}, {"B", 0.6, 180}, {"C", 0.1, 215}}, 0.3, 0.45, 220, "A", "ok", 0.9},
      {"partial second mark is faint",
       {{"A", 0.9, 60}, {"B", 0.6, 140}, {"C", 0.1, 215}}, 0.3, 0.45, 220, "A", "faint", 0.9},
      {"dark second mark is double",
       {{"A", 0.9, 60}, {"B", 0.6, 110}, {"C", 0.1, 215}}, 0.3, 0.45, 220, "A|B", "double", 0.9},
      {"double keeps option order and the darkest ratio",
       {{"A", 0.9, 90}, {"B", 0.6, 60}}, 0.3, 0.45, 220, "A|B", "double", 0.6},
      {"contrast 30 is settled by levels", {{"A", 0.6, 190}, {"B", 0.9, 215}}, 0.3, 0.45, 220, "A", "ok", 0.6},
      {"contrast 29.9 is double with top ratio",
       {{"A", 0.6, 190.1}, {"B", 0.9, 215}}, 0.3, 0.45, 220, "A|B", "double", 0.9},
      {"rel 0.6 is strong, rel 0.4 left out",
       {{"A", 0.9, 120}, {"B", 0.8, 160}, {"C", 0.7, 180}}, 0.3, 0.45, 220, "A|B", "double", 0.9},
      {"rel 0.4 is not partial", {{"A", 0.9, 120}, {"C", 0.7, 180}}, 0.3, 0.45, 220, "A", "ok", 0.9},
      {"first of equal levels is best", {{"A", 0.5, 100}, {"B", 0.9, 100}}, 0.3, 0.45, 220, "A|B", "double", 0.5},
      {"tie at top below fill is blank", {{"A", 0.2, 60}, {"B", 0.2, 60}}, 0.3, 0.45, 220, std::nullopt, "blank", 0.2},
      {"darkest mark faint by its own ratio", {{"A", 0.9, 200}, {"B", 0.4, 60}}, 0.3, 0.45, 220, "B", "faint", 0.4},
      {"NaN thresholds mark nothing and give an empty double",
       {{"A", 0.9, 60}, {"B", 0.8, 60}}, kNan, kNan, 220, "", "double", 0.9},
  };
  for (const CasoDecision& c : casos) {
    const DecisionUnidad d = Decidir(c.opciones, c.fill, c.review, c.ref);
    EXPECT_EQ(d.Value, c.value) << c.nombre;
    EXPECT_EQ(d.Estado, c.estado) << c.nombre;
    // Exact equality is fair because the ratio is one of the inputs handed through, not a computed
    // number.
    EXPECT_EQ(d.Ratio, c.ratio) << c.nombre;
  }
}

TEST(Decisions, FailuresAreCheckedAndNamed) {
  EXPECT_EQ(KindOf([] { Decidir({}, 0.3, 0.45, 220); }), FailureKind::Index) << "a question without options";
  EXPECT_EQ(KindOf([] { Decidir({}, kNan, kNan, 220); }), FailureKind::Index)
      << "a question without options, NaN thresholds";
  // Both ratios pass the 0.3 fill threshold, so both labels need a mean level, and "B" has none.
  EXPECT_EQ(KindOf([] {
              OrderedMap<std::string, double> medias;
              medias.Set("A", 60);
              OmrReader::DecideUnit({{"A", 0.9}, {"B", 0.8}}, 0.3, 0.45, medias, 220);
            }),
            FailureKind::KeyNotFound)
      << "a marked label without a mean level";
}

namespace {

DecisionUnidad Ok(const char* v) { return {v, "ok", 0.9}; }
DecisionUnidad Faint(const char* v) { return {v, "faint", 0.35}; }
// Five decimals on purpose: NumberedAnswers expects this to reach the review item as 0.123.
DecisionUnidad Blank() { return {std::nullopt, "blank", 0.12345}; }
DecisionUnidad Doble(const char* v) { return {v, "double", 0.8}; }

Plantilla::Bloque Bloque(const char* name, const char* type, int32_t start = 1) {
  Plantilla::Bloque b;
  b.name = name;
  b.type = type;
  b.question_start = start;
  return b;
}

}  // namespace

// A faint digit keeps its value, while a blank or a double becomes "?". The block gets at most one
// review item, and the last troubled digit names it: blank then double is "ambiguous", double then
// blank is "incomplete". A good digit afterwards does not reset it.
TEST(Decisions, DigitsBlocks) {
  struct Caso {
    std::vector<DecisionUnidad> ds;
    std::string texto;
    std::optional<std::string> estado;  // review issue, none when no item
  };
  const std::vector<Caso> casos = {
      {{Ok("3"), Faint("4"), Ok("7")}, "347", "ambiguous"},
      {{Ok("3"), Ok("4")}, "34", std::nullopt},
      {{Blank(), Doble("1|2")}, "??", "ambiguous"},
      {{Doble("1|2"), Blank()}, "??", "incomplete"},
      {{Faint("1"), Blank(), Ok("2")}, "1?2", "incomplete"},
      {{}, "", std::nullopt},
  };
  for (const Caso& c : casos) {
    Resultado r;
    OmrReader::Route(Bloque("matricula", "digits"), c.ds, r);
    EXPECT_EQ(r.Matricula, c.texto);
    if (!c.estado) {
      EXPECT_TRUE(r.Review.empty()) << c.texto;
      continue;
    }
    ASSERT_EQ(r.Review.size(), 1u) << c.texto;
    EXPECT_EQ(r.Review[0], (Revision{"matricula", *c.estado, std::nullopt, c.texto, std::nullopt})) << c.texto;
  }

  Resultado r;
  OmrReader::Route(Bloque("grupo", "digits"), {Ok("1"), Ok("2")}, r);
  EXPECT_EQ(r.Grupo, "12") << "a digits block named grupo is read as digits";
}

// A single-choice field takes its first decision, so the "C" behind the double is not used as a
// fallback. Faint keeps its value and is still reported.
TEST(Decisions, SingleChoiceFields) {
  Resultado r;
  OmrReader::Route(Bloque("grupo", ""), {Doble("A|B"), Ok("C")}, r);
  OmrReader::Route(Bloque("modalidad", "single"), {Faint("X")}, r);
  EXPECT_FALSE(r.Grupo) << "a double leaves the field without value";
  EXPECT_EQ(r.Modalidad, "X");
  ASSERT_EQ(r.Review.size(), 2u);
  EXPECT_EQ(r.Review[0], (Revision{"grupo", "double", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(r.Review[1], (Revision{"modalidad", "faint", std::nullopt, std::nullopt, std::nullopt}));

  try {
    OmrReader::Route(Bloque("grupo", ""), {}, r);
    ADD_FAILURE() << "a grupo block without questions must fail";
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::Index);
  }
}

// Question numbers are question_start plus the position, so the first block fills 21 to 23. The
// second block overwrites 22 with "D", yet the blank already reported for 22 stays in the review
// list.
TEST(Decisions, NumberedAnswers) {
  Resultado r;
  OmrReader::Route(Bloque("respuestas", "", 21), {Ok("A"), Blank(), Doble("B|C")}, r);
  OmrReader::Route(Bloque("respuestas2", "", 22), {Ok("D")}, r);
  ASSERT_EQ(r.Answers.size(), 3u);
  EXPECT_EQ(r.Answers[21], "A");
  EXPECT_EQ(r.Answers[22], "D") << "a later block replaces the answer";
  EXPECT_EQ(r.Answers[23], "B|C");
  ASSERT_EQ(r.Review.size(), 2u);
  EXPECT_EQ(r.Review[0], (Revision{"pregunta 22", "blank", std::nullopt, std::nullopt, 0.123}));
  EXPECT_EQ(r.Review[1], (Revision{"pregunta 23", "double", std::nullopt, std::nullopt, 0.8}));

  Resultado borde;
  OmrReader::Route(Bloque("respuestas", "", std::numeric_limits<int32_t>::min()), {Ok("A")}, borde);
  EXPECT_EQ(borde.Answers.begin()->first, std::numeric_limits<int32_t>::min());
  try {
    // "A" still fits at 2147483647; "B" would need 2147483648.
    OmrReader::Route(Bloque("respuestas", "", std::numeric_limits<int32_t>::max()), {Ok("A"), Ok("B")}, borde);
    ADD_FAILURE() << "a question number past 32 bits must fail";
  } catch (const Failure& e) {
    EXPECT_EQ(e.kind(), FailureKind::Limit);
  }
}
