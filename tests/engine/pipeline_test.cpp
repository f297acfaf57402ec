/*
 * Runs complete readings, from encoded image bytes and a Plantilla to the Resultado and the
 * reader's diag. The first tests use a plain white page to pin down which failure is reported and
 * where the size limits lie. The HojaBlanca fixture then reads a white page under changing
 * templates, and the HojaPintada fixture paints sheets with known marks and compares the reading
 * with them through Diferencias, where an empty text means no difference. Leer has to run before
 * diag is inspected, because diag describes the latest reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/image/Codificador.h"
#include "omr/json/Failure.h"
#include "omr/json/Writer.h"
#include "omr/output/LecturaJson.h"
#include "tests/support/Archivo.h"
#include "tests/support/Diferencias.h"
#include "tests/support/Fallo.h"
#include "tests/support/Foto.h"
#include "tests/support/Pintor.h"

using namespace omr;
using pintor::Diferencias;
using pintor::ItemsDeHoja;

namespace {

std::vector<uint8_t> PngLiso(int32_t w, int32_t h, uint8_t nivel) {
  // The cast comes first so that the whole product is computed in size_t and cannot overflow 32
  // bits.
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, nivel);
  return CodificarPng(w, h, 3, rgb.data());
}

// Questions run downwards and options to the right, 30 units apart. With y = 300, option "B" of
// the third question is centred at (230, 360).
Plantilla::Bloque Bloque(std::string name, std::vector<std::string> options, int32_t n, double y = 300) {
  Plantilla::Bloque b;
  b.name = std::move(name);
  b.options = std::move(options);
  b.num_questions = n;
  b.origin = {200, y};
  b.question_step = {0, 30};
  b.option_step = {30, 0};
  return b;
}

// A letter-size page with its four registration marks and nothing else.
Plantilla Pagina() {
  Plantilla p;
  p.page_width = 850;
  p.page_height = 1100;
  // Order matters: top left, top right, bottom right, bottom left. Tests below drop or replace
  // entries by position.
  p.registration = {{40, 40}, {810, 40}, {810, 1060}, {40, 1060}};
  return p;
}

// The message of a failed reading, prefixed by the kind for failures that are not reading failures.
std::string FalloDe(const std::vector<uint8_t>& datos, const Plantilla& p) {
  // An empty result means the reading succeeded. A reading failure gives its bare message, and a
  // Failure gets its kind in front, so one string comparison checks both type and text.
  try {
    OmrReader().Leer(datos, p);
  } catch (const OmrException& e) {
    return e.what();
  } catch (const Failure& f) {
    return std::string(f.KindName()) + ": " + f.what();
  }
  return "";
}

TEST(Pipeline, FailuresComeInTheirFixedOrder) {
  const auto blanca = PngLiso(850, 1100, 255);
  // This template is broken in one way and muchas in two, so a case can show which check runs
  // first: the image before the registration marks, and those before the question limit.
  Plantilla tres = Pagina();
  tres.registration.pop_back();
  Plantilla corta = Pagina();
  // One coordinate where a pair is expected.
  corta.registration[0] = {40};
  Plantilla muchas = tres;
  muchas.blocks = {Bloque("respuestas", {"A"}, 10001)};
  Plantilla muchasConMarcas = Pagina();
  muchasConMarcas.blocks = muchas.blocks;

  struct Caso {
    const char* que;
    std::vector<uint8_t> datos;
    Plantilla p;
    std::string error;
  };
  const Caso casos[] = {
      {"empty image before the template", {}, tres, "El archivo no es una imagen válida."},
      {"registration before the bounds", blanca, muchas, "El template no trae marcas de registro."},
      {"short registration entry", blanca, corta, "IndexOutOfRangeException: Index was outside the bounds of the array."},
      {"question bound", blanca, muchasConMarcas, "LimitExceededException: The template exceeds the limit of 10000 questions."},
  };
  for (const Caso& c : casos) EXPECT_EQ(FalloDe(c.datos, c.p), c.error) << c.que;
}

TEST(Pipeline, TemplateBoundsFailTheReadingAndNameTheLimit) {
  const auto blanca = PngLiso(850, 1100, 255);
  // Applies a change to a fresh page, so that the cases share nothing.
  auto con = [](auto cambiar) {
    Plantilla p = Pagina();
    cambiar(p);
    return p;
  };
  struct Caso {
    Plantilla p;
    std::string error;
  };
  // Limits apply to the sum over blocks: 5000 + 5001 questions is one too many. That template also
  // has 15000 + 5001 = 20001 bubbles, so it shows that questions are checked before bubbles. The
  // next one, 6667 * 3 = 20001, breaks the bubble limit alone. Radii are limited in pixels, after
  // scaling from template units.
  const Caso casos[] = {
      {con([](Plantilla& p) { p.blocks = {Bloque("respuestas", {"A", "B", "C"}, 5000), Bloque("x", {"A"}, 5001)}; }),
       "The template exceeds the limit of 10000 questions."},
      {con([](Plantilla& p) { p.blocks = {Bloque("respuestas", {"A", "B", "C"}, 6667)}; }), "The template exceeds the limit of 20000 bubbles."},
      {con([](Plantilla& p) {
         p.bubble_radius = 1e9;
         p.blocks = {Bloque("respuestas", {"A"}, 1)};
       }),
       "The sampling radius exceeds the limit of 64 px."},
      {con([](Plantilla& p) {
         p.blocks = {Bloque("respuestas", {"A"}, 1)};
         p.blocks[0].ring_r = std::numeric_limits<double>::infinity();
       }),
       "The ring radius exceeds the limit of 128 px."},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(FalloDe(blanca, c.p), "LimitExceededException: " + c.error);

  // Radii of blocks that place nothing are never used, so they are not bounded.
  Plantilla vacio = Pagina();
  vacio.blocks = {Bloque("respuestas", {"A"}, 0)};
  vacio.blocks[0].ring_r = 1e12;
  EXPECT_EQ(FalloDe(blanca, vacio), "");
}

TEST(Pipeline, ReadingAtTheBoundsStaysFast) {
  Plantilla p = Pagina();
  p.bubble_radius = 135;  // on this page (about 0.63 px a unit) the sampling radius comes near its bound
  // Exactly at both limits: 10000 questions and, with two options, 20000 bubbles. The step of 0.09
  // spreads them over 900 units, from y = 100 to about 1000, which keeps them above the lower
  // marks at 1060.
  p.blocks = {Bloque("respuestas", {"A", "B"}, 10000, 100)};
  p.blocks[0].question_step = {0, 0.09};
  OmrReader reader;
  const Resultado r = reader.Leer(PngLiso(850, 1100, 255), p);
  EXPECT_EQ(r.Answers.size(), 10000u);
  EXPECT_LE(reader.diag.SampleR, 64);
}

// A blank sheet with no printing: nothing found, nothing marked, everything reported.
struct HojaBlanca : ::testing::Test {
  // GoogleTest builds a new fixture for every test, so changes to p do not leak. Within a test the
  // same reader serves several readings, and each must replace what the last one left in diag.
  OmrReader reader;
  Plantilla p = Pagina();
  std::vector<uint8_t> png = PngLiso(850, 1100, 255);

  Resultado Leer() { return reader.Leer(png, p); }
};

TEST_F(HojaBlanca, BlankQuestionsAndUnseenRingsAreReviewed) {
  // The group sits at y = 150, above the answers at 300, so it belongs to the header whose lower
  // edge is checked below. It comes second in the list, and its review item therefore follows
  // those of the answers.
  p.blocks = {Bloque("respuestas", {"A", "B", "C", "D"}, 3), Bloque("grupo", {"1", "2"}, 1, 150)};
  const Resultado r = Leer();

  ASSERT_EQ(r.Answers.size(), 3u);
  for (const auto& [n, a] : r.Answers) EXPECT_FALSE(a) << "question " << n;
  std::vector<std::string> items;
  for (const Revision& rev : r.Review) items.push_back(rev.Field + "/" + rev.Issue);
  EXPECT_EQ(items, (std::vector<std::string>{"hoja/deformada", "pregunta 1/blank", "pregunta 2/blank",
                                             "pregunta 3/blank", "grupo/blank"}));
  EXPECT_EQ(r.Review[0].Detalle, "Hoja deformada o mal escaneada: no se distinguen las burbujas impresas.");
  EXPECT_EQ(r.Review[1].Confidence, 0);
  EXPECT_FALSE(r.Grupo);

  EXPECT_EQ(r.Codigo, (Codigo{"ausente", std::nullopt}));
  EXPECT_EQ(r.W, 850);
  EXPECT_EQ(r.H, 1100);
  ASSERT_EQ(r.Cajas.size(), 3u);
  EXPECT_EQ(r.Cajas.begin()->first, 1);
  // The header has to reach past the lowest header bubble: centre plus 2.5 radii, with a pixel of
  // tolerance for rounding.
  const double yGrupo = reader.diag.Burbujas.Get("grupo").at(0).Y;
  EXPECT_NEAR(r.Encabezado[3], yGrupo + 2.5 * reader.radioBurbuja, 1.0) << "header ends below the header bubbles";
  EXPECT_EQ(r.Encabezado[2], 850);

  const Diagnostico& d = reader.diag;
  EXPECT_EQ(d.Giro, 0);
  EXPECT_EQ(d.PuntajeOrientacion, 1) << "no box and no row marks: nothing to contradict the turn";
  EXPECT_EQ(d.Codigo, r.Codigo);
  EXPECT_EQ(d.Fondo, 0);
  EXPECT_EQ(d.FillThr, 0.2);
  EXPECT_EQ(d.ReviewThr, 0.35);
  ASSERT_TRUE(d.Alineacion);
  EXPECT_EQ(*d.Alineacion, (SaludAlineacion{1, 0, 0, 0, 1, 0}));
  // Joining the names checks their order as well as their presence.
  std::string nombres;
  for (const auto& [name, pt] : d.Corners) nombres += name;
  EXPECT_EQ(nombres, "tltrbrbl");
  // The sampling radius is 72 % of the bubble radius in pixels, using the mean of both scales, and
  // at least 3. At about 0.63 px a unit, 10 * 0.63 * 0.72 is roughly 4.5 before rounding.
  EXPECT_EQ(d.SampleR, std::max(3, Round(10 * ((reader.escalaX + reader.escalaY) * 0.5) * 0.72)));
  EXPECT_FALSE(reader.imagenBase) << "the unturned image is released at the end";
}

// With a box and row marks in the template, a white page contradicts the orientation, unlike in
// the previous test. The sheet's own problems must lead the list, and the deformed item now names
// two reasons in one sentence.
TEST_F(HojaBlanca, SheetItemsComeBeforeQuestionItems) {
  p.orientacion = Plantilla::Orientacion{425, 80, std::nullopt, std::nullopt};
  p.row_marks = {300, 330};
  p.blocks = {Bloque("respuestas", {"A", "B"}, 2)};
  const Resultado r = Leer();
  ASSERT_GE(r.Review.size(), 4u);
  EXPECT_EQ(r.Review[0], (Revision{"hoja", "orientacion", "No se pudo confirmar la orientación de la hoja.",
                                   std::nullopt, std::nullopt}));
  EXPECT_EQ(r.Review[1].Issue, "deformada");
  EXPECT_EQ(r.Review[1].Detalle,
            "Hoja deformada o mal escaneada: faltan marcas de fila, no se distinguen las burbujas impresas.");
  EXPECT_EQ(r.Review[2].Field, "pregunta 1");
  EXPECT_EQ(reader.diag.Alineacion->MarcasEncontradas, 0);
}

TEST_F(HojaBlanca, ThresholdsFollowTheTemplateFloorUpToTheCap) {
  struct Caso {
    std::optional<double> f;
    double fill, review;
  };
  // The template's value is held between 0.2 and 0.45, and the review threshold lies 0.15 above
  // the result: 0.9 becomes 0.45 and 0.6, while 0.1 becomes 0.2 and 0.35.
  for (const Caso c : {Caso{std::nullopt, 0.2, 0.35}, Caso{0.3, 0.3, 0.45}, Caso{0.9, 0.45, 0.6}, Caso{0.1, 0.2, 0.35}}) {
    p.fill_threshold = c.f;
    Leer();
    EXPECT_EQ(reader.diag.FillThr, c.fill) << "fill_threshold " << c.f.value_or(-1);
    EXPECT_EQ(reader.diag.ReviewThr, c.review) << "fill_threshold " << c.f.value_or(-1);
  }
  // std::max returns its first argument when the comparison is false, so max(0.2, NaN) is 0.2 but
  // max(NaN, 0.2) is NaN. Swapping the arguments would silently replace a broken threshold with a
  // valid one.
  p.fill_threshold = std::nan("");
  Leer();
  EXPECT_TRUE(std::isnan(reader.diag.FillThr)) << "a NaN floor must not be hidden by the maximum";
}

TEST_F(HojaBlanca, WithoutQuestionsTheHeaderIsAFifthOfThePage) {
  p.blocks = {Bloque("examen", {"A", "B"}, 0)};
  const Resultado r = Leer();
  EXPECT_TRUE(r.Answers.empty());
  EXPECT_TRUE(r.Review.empty());
  EXPECT_TRUE(r.Cajas.empty());
  // 1100 / 5 = 220, over the full width. With no bubble placed there are no rings to miss, so the
  // white page is not called deformed either.
  EXPECT_EQ(r.Encabezado, (std::array<int32_t, 4>{0, 0, 850, 220}));
  EXPECT_EQ(*reader.diag.Alineacion, (SaludAlineacion{1, 0, 0, 0, 0, 0}));
  // A block without questions still has its entry in Burbujas, with an empty list.
  EXPECT_TRUE(reader.diag.Burbujas.Get("examen").empty());
}

TEST_F(HojaBlanca, NonFiniteGeometryStillEndsAReading) {
  const double inf = std::numeric_limits<double>::infinity();
  p.registration = {{inf, 40}, {inf, 40}, {810, 1060}, {40, inf}};  // every span NaN
  p.blocks = {Bloque("respuestas", {"A", "B"}, 2), Bloque("nombre", {"A", "B"}, 1)};
  p.blocks[0].origin = {inf, -inf};
  const Resultado r = Leer();
  EXPECT_EQ(r.Answers.size(), 2u);
  EXPECT_EQ(r.Cajas.at(1), (std::array<int32_t, 4>{0, 0, 0, 0})) << "NaN box edges round to 0";
  // The minimum of 3 must also hold when the scale is not a number.
  EXPECT_EQ(reader.diag.SampleR, 3);

  // A NaN threshold marks nothing yet still completes the reading; only the writer refuses it.
  p.registration = Pagina().registration;
  p.fill_threshold = std::nan("");
  const Resultado conNan = Leer();
  ASSERT_EQ(conNan.Answers.size(), 2u);
  // Same outcome as the NaN row of the decision table: the value exists and is "", which is not
  // the missing value of a blank.
  for (const auto& [n, a] : conNan.Answers) EXPECT_EQ(a, "") << "question " << n << " is not an empty double";
  std::string doc;
  json::Writer w(doc);
  // JSON has no notation for NaN, so the refusal comes when the document is written.
  EXPECT_EQ(pintor::KindOf([&] { LecturaJson::Escribir(w, conNan, reader.diag, 0); }), FailureKind::Argument)
      << "the writer must refuse the NaN thresholds";
}

TEST_F(HojaBlanca, QuestionsWithoutOptionsFailWhenDecided) {
  p.blocks = {Bloque("respuestas", {}, 1)};
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(FalloDe(png, p).rfind("IndexOutOfRangeException: ", 0), 0u) << "not an index failure: " << FalloDe(png, p);
}

// ---- painted sheets ----

Plantilla PlantillaDe(const std::string& nombre) {
  // Opened in binary so the bytes arrive unchanged. A file that cannot be opened is not reported
  // here: DesdeJson simply receives an empty text.
  std::ifstream f(std::string(OMR_SOURCE_DIR) + "/tests/data/" + nombre, std::ios::binary);
  std::stringstream texto;
  texto << f.rdbuf();
  return Plantilla::DesdeJson(texto.str());
}

// The 60-question sheet with its code, a digit row, group, modality and a pattern of marks
// that includes blanks and doubles.
struct HojaPintada : ::testing::Test {
  Plantilla p = PlantillaDe("hoja60.json");
  pintor::OpcionesHoja o;
  OmrReader reader;

  void SetUp() override {
    o.ancho = 1100;  // 1100 x 1555: read at the painted size
    o.codigo = 40961;
    // The pattern goes first and the explicit marks after it, so that these two doubles and the
    // blank are certain to be on the sheet.
    pintor::MarcarAlAzar(p, 7, o, true);
    o.Marcar(3, 2, pintor::Marca::Dos(0, 2));
    o.Marcar(3, 5, pintor::Marca{});
    o.Marcar(4, 0, pintor::Marca::Dos(1, 4));
  }
  // Paints from the present state of o, so a test must change o before calling it.
  pintor::Hoja Pintar() { return pintor::PintarHoja(p, o); }
  Resultado Leer(const std::vector<uint8_t>& datos) { return reader.Leer(datos, p); }
};

TEST_F(HojaPintada, CleanSheetIsReadAsPainted) {
  const pintor::Hoja h = Pintar();
  const Resultado r = Leer(pintor::Png(h.imagen));
  EXPECT_EQ(Diferencias(p, h, r), "");
  EXPECT_EQ(ItemsDeHoja(r), std::vector<std::string>{}) << "a clean sheet is neither unoriented nor deformed";
  EXPECT_EQ(r.Codigo, (Codigo{"ok", 40961}));
  EXPECT_EQ(reader.diag.Giro, 0);
  EXPECT_EQ(r.Cajas.size(), 60u) << "every answer question gets a box";
  EXPECT_EQ(r.W, h.imagen.W());
  EXPECT_LT(r.Encabezado[3], r.Cajas.begin()->second[1]) << "the header ends above the first answer box";
  // The first box holds its painted bubbles.
  const auto& v = *h.Pregunta(3, 0);
  const auto& caja = r.Cajas.at(v.numero);
  // Strictly inside on all four sides; a box is stored as left, top, right, bottom.
  for (const Point& c : v.centros) {
    EXPECT_TRUE(c.x > caja[0] && c.x < caja[2] && c.y > caja[1] && c.y < caja[3]) << c.x << "," << c.y;
  }
}

TEST_F(HojaPintada, BlankSheetReportsEveryQuestion) {
  // Removes the marks set by SetUp; the code is a separate option and stays.
  o.marcas.clear();
  const pintor::Hoja h = Pintar();
  const Resultado r = Leer(pintor::Png(h.imagen));
  EXPECT_EQ(Diferencias(p, h, r), "");
  // One "?" for every digit of the row, reported below as a single incomplete item.
  EXPECT_EQ(r.Matricula, "??????");
  std::vector<std::string> campos;
  for (const Revision& rev : r.Review)
    if (rev.Field.rfind("pregunta ", 0) != 0) campos.push_back(rev.Field + "/" + rev.Issue);
  EXPECT_EQ(campos, (std::vector<std::string>{"matricula/incomplete", "grupo/blank", "modalidad/blank"}));
}

TEST_F(HojaPintada, TurnedAndScaledSheetsAreReadAsPainted) {
  const pintor::Hoja h = Pintar();
  struct Caso {
    const char* que;
    std::vector<uint8_t> datos;
    int32_t giro;  // the turn the reader must apply
  };
  const pintor::Hoja grande = pintor::Escalar(h, 2.6);
  // The turn expected from the reader completes the painted one to 360: 90 needs 270. With EXIF 6
  // the load has already set the sheet upright, so 0 is left. The factor 2.6 makes the sheet 4043
  // px high, which forces a reduction on load. 1600 / 1555.0 needs the decimal point, since
  // integer division would give 1 and scale nothing.
  const Caso casos[] = {
      {"quarter turn", pintor::Png(pintor::Girar(h, 90).imagen), 270},
      {"upside down", pintor::Png(pintor::Girar(h, 180).imagen), 180},
      {"three quarters", pintor::Png(pintor::Girar(h, 270).imagen), 90},
      {"exif 6 undone on load", pintor::ConOrientacionExif(pintor::Jpg(pintor::Girar(h, 90).imagen), 6), 0},
      {"jpeg quality 60", pintor::Jpg(h.imagen, 60), 0},
      {"4000 px scan", pintor::Png(grande.imagen), 0},
      {"1600 px scan", pintor::Png(pintor::Escalar(h, 1600 / 1555.0).imagen), 0},
      {"slightly rotated photo", pintor::Jpg(pintor::Rotar(h, 1.5).imagen, 80), 0},
  };
  for (const Caso& c : casos) {
    OmrReader lector;
    const Resultado r = lector.Leer(c.datos, p);
    // Compared with the upright sheet h in every case, not with the turned or scaled picture that
    // was loaded.
    EXPECT_EQ(Diferencias(p, h, r), "") << c.que;
    EXPECT_EQ(lector.diag.Giro, c.giro) << c.que;
    EXPECT_EQ(ItemsDeHoja(r), std::vector<std::string>{}) << c.que;
    EXPECT_EQ(r.Codigo, (Codigo{"ok", 40961})) << c.que;
    EXPECT_LE(std::max(r.W, r.H), 1600) << c.que;
  }
}

TEST_F(HojaPintada, ErasedMarkDoesNotMakeADouble) {
  // Replaces whatever SetUp put on the first answer question: option 2 is marked and option 0
  // erased, so the answer must be "C".
  o.Marcar(3, 0, pintor::Marca::Borron(2, 0));
  const pintor::Hoja h = Pintar();
  const Resultado r = Leer(pintor::Png(h.imagen));
  EXPECT_EQ(Diferencias(p, h, r), "");
  EXPECT_EQ(r.Answers.at(h.Pregunta(3, 0)->numero), "C");
}

TEST_F(HojaPintada, CodeWithABadCheckIsUnreadable) {
  o.crcErroneo = true;
  const Resultado r = Leer(pintor::Png(Pintar().imagen));
  // "ilegible" says a code was found but failed its check, whereas "ausente" says there was none.
  // Neither carries a number.
  EXPECT_EQ(r.Codigo, (Codigo{"ilegible", std::nullopt}));
  EXPECT_EQ(reader.diag.Codigo, r.Codigo);
}

TEST_F(HojaPintada, MissingCornerMarkIsSearchedAgain) {
  pintor::Hoja h = Pintar();
  // Paper over the bottom-right mark.
  const Point br = h.registro.at(2);
  const int32_t lado = 40;
  int32_t* px = h.imagen.PixelesMut();
  // The loops are clamped to the image because the mark may lie within 40 px of an edge, and
  // writing past it would leave the pixel buffer. This must happen before the picture is encoded.
  for (int32_t y = std::max(0, Round(br.y) - lado); y <= std::min(h.imagen.H() - 1, Round(br.y) + lado); ++y)
    for (int32_t x = std::max(0, Round(br.x) - lado); x <= std::min(h.imagen.W() - 1, Round(br.x) + lado); ++x)
      px[x + y * h.imagen.W()] = 0xFFFFFF;
  const Resultado r = Leer(pintor::Png(h.imagen));
  // Which corner is searched again is decided by rounding (all four misfits are equal in exact
  // arithmetic); whichever it is, the damage must reach the reviewer, not fail the reading.
  EXPECT_TRUE(reader.diag.EsquinaRebuscada);
  // Damage to one corner must not cost any answers.
  EXPECT_EQ(r.Answers.size(), 60u);
  const auto items = ItemsDeHoja(r);
  EXPECT_NE(std::find(items.begin(), items.end(), "deformada"), items.end());
}

TEST(HojaSinEncabezado, RingAnchorsCarryASheetWithoutRightMarks) {
  // Left row marks only: the right end of every row is anchored on its printed rings.
  const Plantilla p = PlantillaDe("hoja20.json");
  pintor::OpcionesHoja o;
  o.ancho = 1100;
  pintor::MarcarAlAzar(p, 3, o, true);
  o.Marcar(1, 4, pintor::Marca::Dos(0, 3));
  const pintor::Hoja h = pintor::PintarHoja(p, o);
  for (const int32_t giro : {0, 180}) {
    OmrReader reader;
    // The sheet is distorted first and turned second, so both passes read the same distortion,
    // once upright and once upside down.
    const Resultado r = reader.Leer(pintor::Png(pintor::Girar(pintor::Trapecio(h, 0.02), giro).imagen), p);
    EXPECT_EQ(Diferencias(p, h, r), "") << "turned " << giro;
    EXPECT_EQ(ItemsDeHoja(r), std::vector<std::string>{}) << "turned " << giro;
    // No code was set in the options of this sheet, so none may be found.
    EXPECT_EQ(r.Codigo.Estado, "ausente");
  }
}

}  // namespace
