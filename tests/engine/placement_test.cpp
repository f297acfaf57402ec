/*
 * Checks how ColocarYMedir places a template's blocks on a sheet and measures them, using small
 * painted images. The fixture prepares the reader (image, channel, corner map, scales, paper
 * level) and builds blocks with regular geometry, which the tests wrap in a Plantilla. Results
 * come back by two routes: the returned Colocacion holds the per-block decisions and sheet-wide
 * figures, while bubble lists, answer boxes and the header height are left on the reader. Reader
 * state outlives a call within a test, so checks on the reader must follow the placement they
 * concern.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "tests/support/Foto.h"
#include "omr/json/Failure.h"

using namespace omr;

namespace {

// A reader on a plain sheet whose corner map makes the template map the identity
// (template unit = pixel), so placed centres can be read off directly.
struct HojaPlana : ::testing::Test {
  OmrReader reader;

  void SetUp() override { Pintar(0xFFFFFF); }

  // Region size, corner distances and scales are all 1, so template point (100, 200) lands on
  // pixel (100, 200). Changing just one of them would break the literal coordinates the tests
  // expect.
  void Pintar(int32_t pixel, int32_t w = 400, int32_t h = 400) {
    Imagen img(w, h);
    for (int64_t i = 0; i < int64_t{w} * h; ++i) img.PixelesMut()[i] = pixel;
    reader.FijarImagen(img);
    reader.FijarCanal("red");
    reader.corners.clear();
    reader.corners.Set("tl", {0, 0});
    reader.corners.Set("tr", {1, 0});
    reader.corners.Set("br", {1, 1});
    reader.corners.Set("bl", {0, 1});
    reader.regX0 = reader.regY0 = 0;
    reader.regDX = reader.regDY = 1;
    reader.escalaX = reader.escalaY = 1;
    reader.radioBurbuja = 10;
    reader.papel = 255;
  }

  // Counting from zero, option k of question q is centred at origin + q * question_step + k *
  // option_step. With the default origin, option 2 of question 1 lies at (160, 240).
  static Plantilla::Bloque Bloque(std::string name, std::vector<std::string> options, int32_t n,
                                  std::vector<double> origin = {100, 200}) {
    Plantilla::Bloque b;
    b.name = std::move(name);
    b.options = std::move(options);
    b.num_questions = n;
    b.origin = std::move(origin);
    b.question_step = {0, 40};
    b.option_step = {30, 0};
    return b;
  }

  OmrReader::Colocacion Colocar(const std::vector<Plantilla::Bloque>& blocks) {
    Plantilla p;
    p.blocks = blocks;
    return reader.ColocarYMedir(p, 1.0, 5);
  }
};

TEST_F(HojaPlana, RepeatedLabelKeepsFirstPlaceAndLastPosition) {
  // The second A is option 2, at x = 100 + 2 * 30 = 160, and B is at 130. The later A replaces the
  // earlier position but not the earlier slot, so two entries remain and A still precedes B.
  const auto col = Colocar({Bloque("respuestas", {"A", "B", "A"}, 1)});
  const auto& burbujas = reader.diag.Burbujas.Get("respuestas");
  ASSERT_EQ(burbujas.size(), 2u);
  EXPECT_EQ(burbujas[0], (Burbuja{"A", 160, 200, 0, 255})) << "A must sit where its last occurrence is";
  EXPECT_EQ(burbujas[1], (Burbuja{"B", 130, 200, 0, 255}));
  ASSERT_EQ(col.porBloque.at(0).at(0).entradas.size(), 2u);
  EXPECT_EQ(col.porBloque[0][0].entradas[0].label, "A");
}

TEST_F(HojaPlana, AnswerBoxUsesOptionSpacingOnTheLeftAndRadiiElsewhere) {
  const auto col = Colocar({Bloque("respuestas", {"A", "B", "C"}, 2)});
  ASSERT_EQ(reader.cajas.size(), 2u);
  const auto* caja = reader.cajas.Find(1);
  ASSERT_TRUE(caja);
  // Option centres are x = 100, 130 and 160 at y = 200. The left side is 37.5 before the first
  // centre, 1.25 option spacings of 30; the other sides lie 19 from the outer centres, 1.9 radii
  // of 10.
  EXPECT_EQ(*caja, (std::array<double, 4>{62.5, 181, 179, 219}));
  EXPECT_TRUE(reader.cajas.Find(2)) << "the second question is numbered from question_start";
  EXPECT_EQ(col.ratiosResp.size(), 6u);
  EXPECT_EQ(col.mediasResp, std::vector<double>(6, 255));
  EXPECT_EQ(reader.yEncabezado, 0) << "answer bubbles must not raise the header";
  EXPECT_EQ(col.nBusquedas, 2);
  EXPECT_EQ(col.nSinAro, 2) << "a plain sheet has no ring to find";
  EXPECT_EQ(col.corrimientos, (std::vector<double>{0, 0}));
}

TEST_F(HojaPlana, SingleOptionGetsNoBoxButStillFeedsTheSheetLevels) {
  // The repeated A collapses into one entry, so each block adds one ratio and one mean, giving two
  // of each.
  const auto col = Colocar({Bloque("respuestas_b", {"A"}, 1), Bloque("respuestasX", {"A", "A"}, 1)});
  EXPECT_TRUE(reader.cajas.empty()) << "one distinct label is not a row of options";
  EXPECT_EQ(col.ratiosResp.size(), 2u);
  EXPECT_EQ(col.mediasResp.size(), 2u);
}

TEST_F(HojaPlana, HeaderBlocksRaiseTheHeaderAndGetNoBox) {
  // The last of the three header questions is at y = 150.4 + 2 * 40 = 230.4, and that unrounded
  // value becomes the header height. The ring figures count 3 + 1 = 4 questions.
  const auto col = Colocar({Bloque("matricula", {"0", "1"}, 3, {100, 150.4}), Bloque("respuesta", {"A", "B"}, 1)});
  EXPECT_TRUE(reader.cajas.empty()) << "\"respuesta\" is not an answer block";
  EXPECT_DOUBLE_EQ(reader.yEncabezado, 230.4);
  EXPECT_TRUE(col.ratiosResp.empty());
  EXPECT_EQ(col.nBusquedas, 4) << "every block's questions count in the ring figures";
}

TEST_F(HojaPlana, BubbleListsExistForEmptyBlocksAndAreSharedByName) {
  // Both "examen" blocks write to one list, which ends up holding just C because the first has no
  // questions. Its empty entry in porBloque still exists, so indexes there match the template's
  // block order.
  const auto col = Colocar({Bloque("examen", {"A"}, 0), Bloque("grupo", {"A", "B"}, 1), Bloque("examen", {"C"}, 1)});
  ASSERT_EQ(reader.diag.Burbujas.size(), 2u);
  EXPECT_EQ(reader.diag.Burbujas.begin()->first, "examen") << "the first block's list comes first";
  EXPECT_EQ(reader.diag.Burbujas.Get("examen").size(), 1u);
  ASSERT_EQ(col.porBloque.size(), 3u);
  EXPECT_TRUE(col.porBloque[0].empty());
  EXPECT_EQ(col.porBloque[2].size(), 1u) << "decisions stay apart per block";
}

TEST_F(HojaPlana, LocalPaperScalesTheDarkThreshold) {
  // A uniform sheet at level 150: local paper is 150, so the threshold is 175 * min(1, 150 / max(1, papel)).
  struct Caso {
    double papel;
    double ratio;
  };
  // The thresholds are 131.25, 164.06, 175 and 175. Level 150 is darker than all but the first,
  // hence ratio 0 only for paper 200. Paper 0 is raised to 1 before dividing.
  for (const Caso c : {Caso{200, 0}, Caso{160, 1}, Caso{150, 1}, Caso{0, 1}}) {
    Pintar(0x969696);
    // Must follow Pintar, which puts the paper level back to 255.
    reader.papel = c.papel;
    const auto col = Colocar({Bloque("respuestas", {"A"}, 1)});
    EXPECT_EQ(col.ratiosResp.at(0), c.ratio) << "sheet paper " << c.papel;
    EXPECT_EQ(col.mediasResp.at(0), 150);
  }
}

TEST_F(HojaPlana, OptionRowIsTheRoundedKeyElseAMarkCloserThan12) {
  // Left row marks painted a known distance off their template y, so every row has its own
  // correction; the placed centre (unrounded) shows which row an option took.
  struct Marca {
    int32_t y0, y1;  // painted rows, both inclusive
  };
  // Replaces only the image; the corner map and scales from SetUp stay in force. The block starts
  // at x = 200, well clear of the marks at columns 13 to 26.
  auto colocarEn = [&](std::vector<double> marks, std::vector<Marca> pintadas, double oy) {
    Imagen img = pintor::Lisa(400, 400);
    for (const Marca& m : pintadas)
      for (int32_t y = m.y0; y <= m.y1; ++y)
        for (int32_t x = 13; x <= 26; ++x) img.PixelesMut()[x + y * 400] = 0;
    reader.FijarImagen(img);
    Plantilla p;
    p.row_marks = std::move(marks);
    p.blocks = {Bloque("respuestas", {"A"}, 1, {200, oy})};
    return reader.ColocarYMedir(p, 1.0, 5).porBloque.at(0).at(0).centros.Get("A").y;
  };
  struct Caso {
    const char* que;
    std::vector<double> marks;
    std::vector<Marca> pintadas;
    double oy, y;
  };
  // Marks 100.4 and 100.6 share one painted run centred at 100.5 (corrections +0.1 and -0.1).
  const std::vector<double> juntas = {100.4, 100.6};
  // Marks 100 and 140 painted at centres 105.5 and 139.5 (corrections +5.5 and -0.5).
  const std::vector<double> lejanas = {100, 140};
  const std::vector<Marca> lejanasPintadas = {{103, 108}, {137, 142}};
  const Caso casos[] = {
      {"key round(100.3) = 100 is mark 0", juntas, {{99, 102}}, 100.3, 100.3 + (100.5 - 100.4)},
      {"key round(100.5) = 101 is mark 1 (truncation or the distance tie would give mark 0)", juntas, {{99, 102}}, 100.5,
       100.5 + (100.5 - 100.6)},
      {"no key: nearest mark 11.9 away", lejanas, lejanasPintadas, 111.9, 111.9 + 5.5},
      {"no key: nearest mark 12 away is no row", lejanas, lejanasPintadas, 112.0, 112.0},
      {"key 140 is mark 1", lejanas, lejanasPintadas, 140.0, 140.0 - 0.5},
  };
  for (const Caso& c : casos) EXPECT_DOUBLE_EQ(colocarEn(c.marks, c.pintadas, c.oy), c.y) << c.que;
}

TEST_F(HojaPlana, ShortGeometryFailsAsAnIndexFailure) {
  // Returns nullopt when placement succeeds, so success and each kind of failure can be compared
  // in the same way.
  auto kind = [&](const Plantilla::Bloque& b) -> std::optional<FailureKind> {
    try {
      Colocar({b});
    } catch (const Failure& f) {
      return f.kind();
    }
    return std::nullopt;
  };
  EXPECT_EQ(kind(Bloque("respuestas", {"A"}, 1, {100})), FailureKind::Index);
  auto corto = Bloque("respuestas", {"A"}, 1);
  corto.option_step = {30};
  EXPECT_EQ(kind(corto), FailureKind::Index);
  // The option step is still one number short here; removing the options is what stops it from
  // mattering.
  corto.options.clear();
  EXPECT_EQ(kind(corto), std::nullopt) << "without options the option step is never read";
  EXPECT_EQ(kind(Bloque("respuestas", {"A"}, 0, {})), std::nullopt) << "without questions nothing is read";
}

TEST_F(HojaPlana, BoxNumberBeyond32BitsFails) {
  auto b = Bloque("respuestas", {"A", "B"}, 2);
  // Question 0 takes number 2147483647 and question 1 would need 2147483648. The first box is
  // stored before the failure and is not rolled back.
  b.question_start = std::numeric_limits<int32_t>::max();
  try {
    Colocar({b});
    FAIL() << "question 2147483648 must not wrap";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::Limit);
  }
  EXPECT_TRUE(reader.cajas.Find(std::numeric_limits<int32_t>::max())) << "the last number in range is kept";
}

}  // namespace
