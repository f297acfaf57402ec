#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "omr/engine/OmrReader.h"
#include "omr/image/Codificador.h"
#include "omr/json/Failure.h"

using namespace omr;

namespace {

std::vector<uint8_t> PngLiso(int32_t w, int32_t h, uint8_t nivel) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, nivel);
  return CodificarPng(w, h, 3, rgb.data());
}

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
  p.registration = {{40, 40}, {810, 40}, {810, 1060}, {40, 1060}};
  return p;
}

// The message of a failed reading, prefixed by the kind for failures that are not reading failures.
std::string FalloDe(const std::vector<uint8_t>& datos, const Plantilla& p) {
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
  Plantilla tres = Pagina();
  tres.registration.pop_back();
  Plantilla corta = Pagina();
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
  auto con = [](auto cambiar) {
    Plantilla p = Pagina();
    cambiar(p);
    return p;
  };
  struct Caso {
    Plantilla p;
    std::string error;
  };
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
  p.blocks = {Bloque("respuestas", {"A", "B"}, 10000, 100)};
  p.blocks[0].question_step = {0, 0.09};
  OmrReader reader;
  const Resultado r = reader.Leer(PngLiso(850, 1100, 255), p);
  EXPECT_EQ(r.Answers.size(), 10000u);
  EXPECT_LE(reader.diag.SampleR, 64);
}

// A blank sheet with no printing: nothing found, nothing marked, everything reported.
struct HojaBlanca : ::testing::Test {
  OmrReader reader;
  Plantilla p = Pagina();
  std::vector<uint8_t> png = PngLiso(850, 1100, 255);

  Resultado Leer() { return reader.Leer(png, p); }
};

TEST_F(HojaBlanca, BlankQuestionsAndUnseenRingsAreReviewed) {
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
  std::string nombres;
  for (const auto& [name, pt] : d.Corners) nombres += name;
  EXPECT_EQ(nombres, "tltrbrbl");
  EXPECT_EQ(d.SampleR, std::max(3, Round(10 * ((reader.escalaX + reader.escalaY) * 0.5) * 0.72)));
  EXPECT_FALSE(reader.imagenBase) << "the unturned image is released at the end";
}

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
  for (const Caso c : {Caso{std::nullopt, 0.2, 0.35}, Caso{0.3, 0.3, 0.45}, Caso{0.9, 0.45, 0.6}, Caso{0.1, 0.2, 0.35}}) {
    p.fill_threshold = c.f;
    Leer();
    EXPECT_EQ(reader.diag.FillThr, c.fill) << "fill_threshold " << c.f.value_or(-1);
    EXPECT_EQ(reader.diag.ReviewThr, c.review) << "fill_threshold " << c.f.value_or(-1);
  }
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
  EXPECT_EQ(r.Encabezado, (std::array<int32_t, 4>{0, 0, 850, 220}));
  EXPECT_EQ(*reader.diag.Alineacion, (SaludAlineacion{1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(reader.diag.Burbujas.Get("examen").empty());
}

TEST_F(HojaBlanca, QuestionsWithoutOptionsFailWhenDecided) {
  p.blocks = {Bloque("respuestas", {}, 1)};
  EXPECT_EQ(FalloDe(png, p).rfind("IndexOutOfRangeException: ", 0), 0u) << "not an index failure: " << FalloDe(png, p);
}

}  // namespace
