// Row-mark corrections on drawn marks (runs, bounds, outliers, gaps, borders), the row
// lookups, the anchor interpolation and the right-end ring anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/json/Failure.h"
#include "tests/support/Foto.h"
#include "tests/support/Pintor.h"

namespace omr {
namespace {


// A white sheet whose template map is the identity (template units are pixels).
struct Hoja {
  // Drawing helpers change img and hand it to lector again, so a test can draw in several steps
  // and then measure. The template and the counters sit beside them because DeltasMarcas takes
  // both as arguments.
  OmrReader lector;
  Imagen img;
  Plantilla p;
  OmrReader::Salud salud;

  Hoja(int32_t w, int32_t h) : img(pintor::Lisa(w, h)) {
    lector.FijarImagen(img);
    lector.regX0 = lector.regY0 = 0;
    // The region and the corner square share the size 1024, which may exceed the image: the
    // corners define the map and need not be visible pixels.
    lector.regDX = lector.regDY = 1024;  // a power of two keeps the map exact
    lector.corners.Set("tl", {0, 0});
    lector.corners.Set("tr", {1024, 0});
    lector.corners.Set("br", {1024, 1024});
    lector.corners.Set("bl", {0, 1024});
  }
  // Clips to the image, so marks may be drawn partly outside it without writing out of bounds.
  void Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t color = 0) {  // inclusive
    for (int32_t y = std::max(0, y0); y <= std::min(img.H() - 1, y1); ++y)
      for (int32_t x = std::max(0, x0); x <= std::min(img.W() - 1, x1); ++x) img.PixelesMut()[x + y * img.W()] = color;
    lector.FijarImagen(img);
  }
  // A 14-wide mark at column mx whose dark rows are [top, bottom].
  void Marca(int32_t mx, int32_t top, int32_t bottom) { Rect(mx - 7, top, mx + 6, bottom); }
  // Unwrapping with value() throws on an empty optional, so this helper is for non-empty mark
  // lists; the case without marks calls DeltasMarcas directly.
  std::vector<double> Deltas(const std::vector<double>& marks, double mx = 20) {
    return lector.DeltasMarcas(marks, mx, p, salud).value();
  }
  // A ring band (see the ring-search tests) of the given blue-channel darkness.
  void Aro(double cx, double cy, double r, int32_t oscuridad = 255) {
    const int32_t y0 = std::max(0, int32_t(cy - r - 2)), y1 = std::min(img.H() - 1, int32_t(cy + r + 2));
    const int32_t x0 = std::max(0, int32_t(cx - r - 2)), x1 = std::min(img.W() - 1, int32_t(cx + r + 2));
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        if (std::fabs(std::hypot(x - cx, y - cy) - r) <= 1.5) img.PixelesMut()[x + y * img.W()] = 0xFFFF00 | (255 - oscuridad);
    lector.FijarImagen(img);
  }
};

// True only if f throws a Failure of this kind. Returning normally or failing with another kind
// gives false, and an exception of another type passes through to the test.
bool FallaCon(FailureKind kind, const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.kind() == kind;
  }
  return false;
}

TEST(Interpolar, StraightLineThroughFirstAndLast) {
  struct Caso {
    std::vector<Ancla> anclas;
    double x, dy;
  };
  // The line runs through the anchors with the smallest and largest x and is not clamped outside
  // them: at x = 770, 2 + 4 * 750 / 500 = 8. With equal x the order given decides which comes
  // first: {20, 1} leads to 1 + 4 * 250 / 500 = 3, whereas {20, 3} would lead to 4.
  const Caso casos[] = {
      {{{20, 2}, {520, 6}}, 270, 4},
      {{{20, 2}, {520, 6}}, 770, 8},
      {{{20, 2}, {520, 6}}, -230, 0},
      {{{520, 6}, {20, 2}}, 270, 4},             // sorted by x
      {{{20, 2}, {20.5, 6}}, 400, 2},            // closer than 1 unit: the first anchor
      {{{20, 1}, {20, 3}, {520, 5}}, 270, 3},    // equal x keep their order
      {{{20, 2}, {300, 100}, {520, 6}}, 270, 4}, // middle anchors are not used
      {{{7, -3.5}}, 1e9, -3.5},
      {{{0, 0}, {3, 10}}, 1, 3.3333333333333335},  // (10 x 1) / 3, not 10 x (1 / 3)
  };
  // Exact comparison is deliberate here, since the last case depends on multiplying before
  // dividing.
  for (const Caso& c : casos)
    EXPECT_EQ(OmrReader::Interpolar(c.anclas, c.x), c.dy) << ::testing::PrintToString(c.x);
  EXPECT_TRUE(FallaCon(FailureKind::Index, [] { OmrReader::Interpolar({}, 0); }));
}

TEST(FilaCercana, NearestMarkBelowTwelveUnits) {
  struct Caso {
    std::vector<double> marks;
    double y;
    std::optional<int32_t> fila;
  };
  // The limit is strict: 11.99 away is a match and 12 is not. A NaN mark is never the nearest and
  // must not hide the valid mark after it.
  const Caso casos[] = {
      {{100, 140}, 111.99, 0}, {{100, 140}, 112.0, std::nullopt}, {{100, 140}, 128.5, 1},
      {{100, 110}, 105, 0},  // equally near: the lower index
      {{}, 5, std::nullopt},   {{std::nan(""), 50}, 51, 1},
  };
  for (const Caso& c : casos) EXPECT_EQ(OmrReader::FilaCercana(c.marks, c.y), c.fila) << "y " << c.y;
}

TEST(DeltasMarcas, NoMarksCountNothing) {
  Hoja hoja(100, 100);
  // An empty list yields no vector at all, which differs from a vector of zeros: that one means
  // marks were searched for and none found.
  EXPECT_EQ(hoja.lector.DeltasMarcas({}, 20, hoja.p, hoja.salud), std::nullopt);
  EXPECT_EQ(hoja.salud.buscadas, 0);
}

TEST(DeltasMarcas, FollowsADriftingColumn) {
  Hoja hoja(100, 560);
  // Offsets change by at most 2 between neighbouring marks. A steady drift like this must survive
  // the outlier filter, even though the column as a whole ranges from -4 to 4.
  const std::vector<int32_t> deriva = {0, 1, 2, 3, 4, 4, 3, 1, -1, -3, -4, -2};
  std::vector<double> marks, esperado;
  for (size_t i = 0; i < deriva.size(); ++i) {
    const int32_t y = 60 + 40 * static_cast<int32_t>(i);
    marks.push_back(y);
    // Five rows centred on the shifted position, so the run's centre is exactly y + deriva[i] and
    // the correction can be compared without tolerance.
    hoja.Marca(20, y + deriva[i] - 2, y + deriva[i] + 2);
    esperado.push_back(deriva[i]);
  }
  EXPECT_EQ(hoja.Deltas(marks), esperado);
  EXPECT_EQ(hoja.salud.buscadas, 12);
  EXPECT_EQ(hoja.salud.encontradas, 12);
  EXPECT_EQ(hoja.salud.atipicas, 0);
  EXPECT_EQ(hoja.salud.correccionesGrandes, 0);
}

// mark_h 10: candidate runs are 4 to 24 rows high, both bounds included.
TEST(DeltasMarcas, RunHeightBounds) {
  struct Caso {
    int32_t top, bottom;
    std::optional<double> delta;
  };
  // The heights are 3, 4, 24 and 25 rows. The accepted runs are centred at 99.5 and give -0.5,
  // which cannot be mistaken for the 0 of a mark not found.
  const Caso casos[] = {{99, 101, std::nullopt}, {98, 101, -0.5}, {88, 111, -0.5}, {88, 112, std::nullopt}};
  for (const Caso& c : casos) {
    Hoja hoja(100, 200);
    hoja.p.mark_h = 10;
    hoja.Marca(50, c.top, c.bottom);
    const double d = hoja.Deltas({100}, 50)[0];
    EXPECT_EQ(d, c.delta.value_or(0.0)) << "run " << c.top << ".." << c.bottom;
    // The count is needed as well as the correction: the rejected runs 99..101 and 88..112 are
    // centred on 100, so accepting them would also give 0.
    EXPECT_EQ(hoja.salud.encontradas, c.delta ? 1 : 0) << "run " << c.top << ".." << c.bottom;
  }
}

TEST(DeltasMarcas, RunChoiceAndWindowEdges) {
  struct Caso {
    const char* que;
    std::vector<std::pair<int32_t, int32_t>> runs;
    double mark;
    int32_t alto;
    double delta;
  };
  // One mark: gap 40, so the window is mark +- 18 rows.
  const Caso casos[] = {
      {"equally near runs: the upper wins", {{92, 95}, {105, 108}}, 100, 200, -6.5},
      {"nearer run wins", {{90, 93}, {104, 107}}, 100, 200, 5.5},
      {"run cut at the window's last row", {{110, 125}}, 100, 200, 14},
      {"run cut at the window's first row", {{75, 86}}, 100, 200, -16},
      {"mark at the bottom edge", {{195, 199}}, 198, 200, -1},
      {"mark at the top edge", {{0, 4}}, 1, 200, 1},
      {"mark below the image", {{195, 199}}, 230, 200, 0},
  };
  for (const Caso& c : casos) {
    Hoja hoja(100, c.alto);
    for (auto [a, b] : c.runs) hoja.Marca(50, a, b);
    EXPECT_EQ(hoja.Deltas({c.mark}, 50)[0], c.delta) << c.que;
  }
}

TEST(DeltasMarcas, OutliersAndGapFilling) {
  struct Caso {
    const char* que;
    std::vector<std::optional<int32_t>> dibujadas;  // offset of each drawn mark, none = not drawn
    std::vector<double> esperado;
    int32_t encontradas, atipicas;
  };
  // Found marks are counted before filtering, so rejected ones are in both counters (7 and 1 in
  // the first case). Gaps are filled from the survivors: between 5 and 8 the two missing marks get
  // 6 and 7, and beyond the outermost survivors the nearest value is repeated. When only mark 1
  // survives, its 14 fills the whole column.
  const Caso casos[] = {
      {"an outlier is dropped and filled",
       {0, 0, 0, 15, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 7, 1},
      {"missing marks: held at the ends, interpolated between",
       {std::nullopt, std::nullopt, 2, std::nullopt, 5, std::nullopt, std::nullopt, 8, std::nullopt},
       {2, 2, 2, 3.5, 5, 6, 7, 8, 8}, 3, 0},
      {"fewer than two found neighbours: never an outlier",
       {15, 0, std::nullopt, std::nullopt}, {15, 0, 0, 0}, 2, 0},
      {"adjacent wrong marks see each other",
       {0, 0, 0, 14, 14, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, 8, 2},
      {"judged on unfiltered results: only mark 1 survives",
       {14, 14, 0, 0, 14}, {14, 14, 14, 14, 14}, 5, 4},
      {"nothing found: all zero",
       {std::nullopt, std::nullopt, std::nullopt}, {0, 0, 0}, 0, 0},
  };
  for (const Caso& c : casos) {
    // Marks start at row 40 and the last has 60 rows below it, so no window of 18 rows is cut by
    // the image edge.
    Hoja hoja(100, 60 + 40 * static_cast<int32_t>(c.dibujadas.size()));
    std::vector<double> marks;
    for (size_t i = 0; i < c.dibujadas.size(); ++i) {
      const int32_t y = 40 + 40 * static_cast<int32_t>(i);
      marks.push_back(y);
      if (c.dibujadas[i]) hoja.Marca(20, y + *c.dibujadas[i] - 2, y + *c.dibujadas[i] + 2);
    }
    EXPECT_EQ(hoja.Deltas(marks), c.esperado) << c.que;
    EXPECT_EQ(hoja.salud.buscadas, static_cast<int32_t>(c.dibujadas.size())) << c.que;
    EXPECT_EQ(hoja.salud.encontradas, c.encontradas) << c.que;
    EXPECT_EQ(hoja.salud.atipicas, c.atipicas) << c.que;
  }
}

// Marks at 100, 300, 310: spacing 105, so a correction above 52.5 is large; only mark 0 can
// be found (its window reaches 90 rows) and the others take its value.
TEST(DeltasMarcas, LargeCorrectionCountsOncePerColumn) {
  struct Caso {
    int32_t top, bottom;
    double delta;
    int32_t grandes;
  };
  // Rows 150..155 are centred at 152.5, a correction of exactly 52.5, which is still not large.
  // Rows 151..155 are centred at 153 and give 53. That value reaches all three marks, yet the
  // counter rises by one.
  const Caso casos[] = {{150, 155, 52.5, 0}, {151, 155, 53, 1}};
  for (const Caso& c : casos) {
    Hoja hoja(100, 330);
    hoja.Marca(20, c.top, c.bottom);
    EXPECT_EQ(hoja.Deltas({100, 300, 310}), (std::vector<double>{c.delta, c.delta, c.delta}));
    EXPECT_EQ(hoja.salud.correccionesGrandes, c.grandes) << "correction " << c.delta;
  }
}

// Gap 0 gives the smallest window, 4 rows either side.
TEST(DeltasMarcas, TwoMarksAtOneHeightUseTheSmallestWindow) {
  Hoja fuera(100, 200);
  // The window covers rows 96 to 104, so a single row of this mark is visible, too short a run to
  // count.
  fuera.Marca(20, 104, 108);  // only row 104 lies in the window
  EXPECT_EQ(fuera.Deltas({100, 100}), (std::vector<double>{0, 0}));
  EXPECT_EQ(fuera.salud.encontradas, 0);
  Hoja dentro(100, 200);
  // Both marks find the same run, centred at 102, and each gets correction 2; a run is not used up
  // by the first mark that takes it.
  dentro.Marca(20, 101, 103);
  EXPECT_EQ(dentro.Deltas({100, 100}), (std::vector<double>{2, 2}));
}

TEST(DeltasMarcas, HostileSizesStayFastAndBounded) {
  Hoja hoja(400, 1600);
  for (int32_t y = 0; y < 1600; y += 8) hoja.Marca(20, y, y + 3);
  std::vector<double> muchas;
  // Alternating far-apart values make each gap 9.9e7, so the work has to be bounded by the image's
  // 1600 rows and not by the window size.
  for (int i = 0; i < 2000; ++i) muchas.push_back(i % 2 ? 9.9e7 : 0);  // windows of millions of rows
  hoja.p.mark_h = 1e9;
  hoja.p.mark_w = 1e9;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(hoja.Deltas(muchas).size(), 2000u);
  hoja.p.mark_h = 1;
  hoja.p.mark_w = 1e6;  // columns far wider than the image
  hoja.Deltas(muchas);
  // A huge vertical scale pushes positions and window sizes far beyond the 32-bit range; the call
  // must still return, and in time.
  hoja.lector.escalaY = 1e30;
  hoja.Deltas(muchas);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(ms, 1000.0);
  // The same settings have just passed with 2000 marks, so the one extra mark is what brings the
  // Limit failure.
  muchas.push_back(0);
  EXPECT_TRUE(FallaCon(FailureKind::Limit, [&] { hoja.Deltas(muchas); })) << "2001 marks";
}

// Answer rows at 100 + 40 j; each row's one question has four options 30 units apart and
// rings of radius 6 (ring_r) drawn shifted down by the row's shift.
struct Aros : Hoja {
  AnclasGrupo anclas;
  FilaMap filas;

  explicit Aros(int32_t nFilas) : Hoja(400, 120 + 40 * nFilas) {
    Plantilla::Bloque b;
    b.name = "respuestas";
    b.options = {"A", "B", "C", "D"};
    b.num_questions = nFilas;
    b.origin = {60, 100};
    b.question_step = {0, 40};
    b.option_step = {30, 5};  // its y is not applied here
    b.ring_r = 6;
    p.blocks.push_back(b);
    for (int32_t j = 0; j < nFilas; ++j) {
      p.row_marks.push_back(100 + 40 * j);
      // The key has to equal the question's y, origin 100 plus 40 per question; a question whose
      // key is absent belongs to no row.
      filas[100 + 40 * j] = j;
      anclas.push_back({{20, 0}});
    }
  }
  // x0 defaults to the first block's origin; pass another block's origin x to draw the rings under
  // that block.
  void Fila(int32_t j, int32_t dy, int32_t oscuridad = 255, double x0 = 60) {
    for (int k = 0; k < 4; ++k) Aro(x0 + 30 * k, 100 + 40 * j + dy, 6, oscuridad);
  }
  void Correr() { lector.AnclaDerechaPorAros(p, filas, anclas); }
};

TEST(AnclaDerechaPorAros, RowsTakeTheMedianOfTheirNeighbours) {
  Aros aros(5);
  // Each row takes the median of the measured shifts up to two rows away, itself included. Row 0
  // has 2 and 4, giving 3; row 1 has 2, 4 and 6, giving 4; row 2, with no rings of its own, has 2,
  // 4, 6 and 8, giving 5.
  const int32_t dys[] = {2, 4, 0, 6, 8};
  for (int32_t j = 0; j < 5; ++j)
    if (j != 2) aros.Fila(j, dys[j]);  // row 2 has no rings
  aros.Correr();
  const double esperado[] = {3, 4, 5, 6, 7};
  for (int32_t j = 0; j < 5; ++j) {
    ASSERT_EQ(aros.anclas[j].size(), 2u) << "row " << j;
    EXPECT_EQ(aros.anclas[j][1].x, 150) << "row " << j << ": x of the last option";
    EXPECT_EQ(aros.anclas[j][1].dy, esperado[j]) << "row " << j;
  }
}

TEST(AnclaDerechaPorAros, RingScoreOfTwentyTwoCounts) {
  // The drawn rings have uniform darkness on white paper, so the score equals that darkness: 22 is
  // accepted and 21 leaves only the left anchor.
  for (int32_t oscuridad : {22, 21}) {
    Aros aros(2);
    aros.Fila(0, 0, oscuridad);
    aros.Fila(1, 0, oscuridad);
    aros.Correr();
    EXPECT_EQ(aros.anclas[0].size(), oscuridad >= 22 ? 2u : 1u) << "ring score " << oscuridad;
  }
}

TEST(AnclaDerechaPorAros, RightmostQuestionOfTheRowIsSearched) {
  Aros aros(2);
  // A copy, not a reference: push_back below may reallocate the block list and would leave a
  // reference dangling.
  Plantilla::Bloque derecha = aros.p.blocks[0];
  derecha.name = "respuestas_b";
  derecha.origin = {200, 100};
  aros.p.blocks.push_back(derecha);
  Plantilla::Bloque otro = derecha;  // not an answer block: ignored
  otro.name = "grupo";
  otro.origin = {300, 100};
  aros.p.blocks.push_back(otro);
  // Rings are drawn only under the block at x = 200. Searching the block at 60 or the one at 300
  // would find blank paper and add no anchor. The expected x is the last option's, 200 + 3 * 30 =
  // 290.
  aros.Fila(0, 3, 255, 200);
  aros.Fila(1, 3, 255, 200);
  aros.Correr();
  ASSERT_EQ(aros.anclas[1].size(), 2u);
  EXPECT_EQ(aros.anclas[1][1].x, 290);
  EXPECT_EQ(aros.anclas[1][1].dy, 3);
}

TEST(AnclaDerechaPorAros, RowsWithoutAListOrKeyGetNothing) {
  Aros aros(3);
  for (int32_t j = 0; j < 3; ++j) aros.Fila(j, 2);
  // filas still sends y = 180 to row 2, which no longer has a list, so the call has to check the
  // index before appending.
  aros.anclas.resize(2);         // row 2 has no list
  // Row 1 gets no anchor although its rings are drawn and its neighbour is measured. That differs
  // from a row whose question is known but shows no rings, which borrows its neighbours' shift.
  aros.filas.erase(100 + 40);    // row 1's question matches no key
  aros.Correr();
  EXPECT_EQ(aros.anclas[0].size(), 2u);
  EXPECT_EQ(aros.anclas[1].size(), 1u);
}

TEST(AnclaDerechaPorAros, TemplateFaultsFailByName) {
  struct Caso {
    const char* que;
    std::function<void(Aros&)> estropear;
    FailureKind kind;
  };
  // Each entry damages a fresh, otherwise measurable template, so the failure comes from that one
  // change. The far mark at 1e7 works by stretching the row spacing, from which the vertical
  // search range follows.
  const Caso casos[] = {
      {"origin with one number", [](Aros& a) { a.p.blocks[0].origin = {60}; }, FailureKind::Index},
      {"empty option step", [](Aros& a) { a.p.blocks[0].option_step = {}; }, FailureKind::Index},
      {"rightmost question without options beside measured rows",
       [](Aros& a) {
         Plantilla::Bloque vacio = a.p.blocks[0];
         vacio.name = "respuestas_vacio";
         vacio.options = {};
         // x = 300 lies right of the measured block at 60, so this becomes row 0's rightmost
         // question. Having no last option to anchor on, it fails instead of being skipped or
         // replaced by the block to its left.
         vacio.origin = {300, 100};
         vacio.num_questions = 1;  // row 0 only; rows 1 and 2 are measured
         a.p.blocks.push_back(vacio);
       },
       FailureKind::Index},
      {"more than 10000 questions", [](Aros& a) { a.p.blocks[0].num_questions = 1000000; }, FailureKind::Limit},
      {"vertical range above 1024 px", [](Aros& a) { a.p.row_marks.push_back(1e7); }, FailureKind::Limit},
  };
  for (const Caso& c : casos) {
    Aros aros(3);
    for (int32_t j = 0; j < 3; ++j) aros.Fila(j, 2);
    c.estropear(aros);
    EXPECT_TRUE(FallaCon(c.kind, [&] { aros.Correr(); })) << c.que;
  }
}

// A painted sheet under a keystone: the rows drift against the corner map, more on one side
// than the other. The left marks and the right-end ring anchors bring every bubble's y back
// to within a pixel of where it was painted.
TEST(CorreccionDeFilas, KeystonedSheetRowsLandOnTheirBubbles) {
  Plantilla p;
  p.page_width = 1000;
  p.page_height = 1400;
  p.registration = {{40, 40}, {960, 40}, {960, 1360}, {40, 1360}};
  p.mark_x = 20;
  Plantilla::Bloque b;
  b.name = "respuestas";
  b.options = {"A", "B", "C", "D", "E"};
  b.num_questions = 25;
  b.origin = {120, 200};
  b.question_step = {0, 40};
  b.option_step = {40, 0};
  p.blocks.push_back(b);
  for (int32_t q = 0; q < 25; ++q) p.row_marks.push_back(200 + 40 * q);

  pintor::OpcionesHoja o;
  o.ancho = 1000;
  const pintor::Hoja hoja = pintor::Trapecio(pintor::PintarHoja(p, o), 0.025);

  OmrReader lector;
  lector.FijarImagen(hoja.imagen);
  // These must agree with the registration points: origin 40, 40 and size 960 - 40 = 920 by 1360 -
  // 40 = 1320.
  lector.regX0 = 40;
  lector.regY0 = 40;
  lector.regDX = 920;
  lector.regDY = 1320;
  lector.Esquinas(p);

  OmrReader::Salud salud;
  const std::vector<double> deltas = lector.DeltasMarcas(p.row_marks, 20, p, salud).value();
  AnclasGrupo anclas;
  FilaMap filas;
  for (int32_t i = 0; i < 25; ++i) {
    // The left anchor sits at the marks' own column, x = 20, so the interpolated correction there
    // equals the one measured from the mark.
    anclas.push_back({{20, deltas[i]}});
    filas[200 + 40 * i] = i;
  }
  // Runs after the left anchors are in place, because it adds the right-end anchor to those same
  // lists; with both, the correction can vary along the row.
  lector.AnclaDerechaPorAros(p, filas, anclas);
  EXPECT_EQ(salud.encontradas, 25);

  double sinCorregir = 0, corregido = 0;
  for (const pintor::VerdadPregunta& v : hoja.preguntas) {
    // Compares each option's mapped y with its painted centre, first alone and then with the row
    // correction interpolated at that option's x, and keeps the largest error of each kind.
    for (int32_t k = 0; k < 5; ++k) {
      const double ox = 120 + 40 * k, oy = 200 + 40 * v.pregunta;
      const double y = lector.MapP(ox, oy).y;
      sinCorregir = std::max(sinCorregir, std::fabs(y - v.centros[k].y));
      corregido = std::max(corregido, std::fabs(y + OmrReader::Interpolar(anclas[v.pregunta], ox) - v.centros[k].y));
    }
  }
  // Guards the next check: without a real drift in the uncorrected rows, a small corrected error
  // would prove nothing.
  EXPECT_GT(sinCorregir, 3.0) << "the keystone should make the rows drift";
  EXPECT_LE(corregido, 1.0) << "largest error after the row corrections (before: " << sinCorregir << ")";
}

}  // namespace
}  // namespace omr
