/*
 * Compares the JSON document that LecturaJson writes for a reading with its full expected text,
 * member order and number forms included. Lectura fills a result and its diagnostics with values
 * chosen to stress the output, and the local Escribir runs the writer and checks that it finished.
 * The same filled reading serves the full comparison and, with one number spoiled at a time, the
 * refusal test. Default records cover the other end, where the optional parts are left out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "omr/output/LecturaJson.h"

using namespace omr;

namespace {

// Checks completion here as well as returning the text, so each caller also proves that the
// containers were closed.
std::string Escribir(const Resultado& r, const Diagnostico& d, int32_t ms) {
  std::string out;
  json::Writer w(out);
  LecturaJson::Escribir(w, r, d, ms);
  EXPECT_TRUE(w.Complete()) << "the writer must hold one complete root object";
  return out;
}

// One reading with every member present: repeated names, unsorted question numbers, every number
// form and the escapes that a field name and a label can need.
struct Lectura {
  Resultado r;
  Diagnostico d;
  Lectura() {
    r.Campo("matricula", "0012");
    r.Campo("modalidad", "A");
    r.Campo("nombre\"\t ñ", "x<&>'\u2028");
    // This free field has the same name as the fixed "answers" member. Both are written, the field
    // first, so the output holds a repeated name.
    r.Campo("answers", "dup");
    // The keys are added out of order, and the output must sort them as numbers: -1, 2, 10.
    // Sorting them as text would put "10" before "2".
    r.Answers[10] = "B";
    r.Answers[2] = std::nullopt;
    r.Answers[-1] = "A";
    r.Review.push_back(Revision{"hoja", "orientacion", "No se confirmó", std::nullopt, std::nullopt});
    r.Review.push_back(Revision{"5", "double", std::nullopt, "A,B", 0.5});
    r.Codigo = Codigo{"ok", 513};
    r.Cajas[10] = {1, 2, 3, 4};
    r.Cajas[-1] = {5, 6, 7, 8};
    // The last value is the largest 32-bit integer, which must come out with all its digits.
    r.Cajas[2] = {-9, 0, 9, 2147483647};
    r.Encabezado = {0, 0, 100, 50};
    r.W = 1200;
    r.H = 1600;

    d.Burbujas.Set("respuestas_1", {Burbuja{"A", 10, 20, 0.125, 200.5}, Burbuja{"B\u00A0", 11, -21, -0.0, 255}});
    d.Burbujas.Set("vacio", {});
    // Differs from the result's own code, so the expected text shows that "_codigo" comes from the
    // diagnostics when they hold one.
    d.Codigo = Codigo{"ilegible", std::nullopt};
    // The values cover both number forms: 0.0001 prints plain, while 0.00001 prints as 1E-05 and
    // 1e17 as 1E+17.
    d.Alineacion = SaludAlineacion{1, 0.0001, 2, 0.00001, 0.00000015, 1e17};
    // 0.1 + 0.2 is not the double 0.3, so the output must show 0.30000000000000004 in full.
    d.Corners.Set("tl", Point{0.1 + 0.2, 1e16});
    d.Corners.Set("tr", Point{1190.25, 2.0});
    d.Corners.Set("br", Point{1188, 1590.5});
    d.Corners.Set("bl", Point{12.5, 1e15});
    d.EsquinaRebuscada = "br";
    d.PuntajeOrientacion = 0.87;
    d.Fondo = 0.05;
    d.FillThr = 0.3;
    d.ReviewThr = 0.2;
    d.Giro = 180;
    d.SampleR = 7;
  }
};

}  // namespace

TEST(LecturaJson, FullDocumentByteForByte) {
  const Lectura l;
  // Member order is part of the contract: the fixed fields come first, with null where unset, then
  // the free fields in the order they were stored. The adjacent raw strings join into one line, so
  // a space or line break added by the writer would fail the comparison.
  const std::string want =
      R"({"ok":true,"motor":"cs","version":"2026.10.16b","ms":1234,)"
      R"("result":{"matricula":"0012","grupo":null,"modalidad":"A","examen":null,)"
      R"("nombre\"\t ñ":"x<&>'\u2028","answers":"dup",)"
      R"("answers":{"-1":"A","2":null,"10":"B"},)"
      R"("review":[{"field":"hoja","issue":"orientacion","detalle":"No se confirmó"},)"
      R"({"field":"5","issue":"double","value":"A,B","confidence":0.5}],)"
      R"("codigo":{"estado":"ok","id":513}},)"
      R"("diag":{"_giro":180,"_orientacion":0.87,"_codigo":{"estado":"ilegible","id":null},)"
      R"("respuestas_1":[["A",10,20,0.125,200.5],["B\u00A0",11,-21,-0,255]],"vacio":[],)"
      R"("_esquina_rebuscada":"br",)"
      R"("_salud":{"marcas_encontradas":1,"marcas_atipicas":0.0001,"correcciones_grandes":2,)"
      R"("busqueda_en_tope":1E-05,"sin_aro":1.5E-07,"corrimiento_mediano":1E+17},)"
      R"("_fondo":0.05,"_fillThr":0.3,"_reviewThr":0.2,"_sampleR":7,)"
      R"("_corners":{"tl":[0.30000000000000004,10000000000000000],"tr":[1190.25,2],)"
      R"("br":[1188,1590.5],"bl":[12.5,1000000000000000]}},)"
      R"("cajas":{"w":1200,"h":1600,"cajas":{"-1":[5,6,7,8],"2":[-9,0,9,2147483647],"10":[1,2,3,4]},)"
      R"("encabezado":[0,0,100,50]}})";
  EXPECT_EQ(Escribir(l.r, l.d, 1234), want);
}

TEST(LecturaJson, FreshRecordsGiveTheEmptyDocument) {
  const std::string want =
      R"({"ok":true,"motor":"cs","version":"2026.10.16b","ms":-1,)"
      R"("result":{"matricula":null,"grupo":null,"modalidad":null,"examen":null,"answers":{},"review":[],)"
      R"("codigo":{"estado":"ausente","id":null}},)"
      R"("diag":{"_giro":0,"_orientacion":0,"_codigo":{"estado":"ausente","id":null},)"
      R"("_fondo":0,"_fillThr":0,"_reviewThr":0,"_sampleR":0,"_corners":{}},)"
      R"("cajas":{"w":0,"h":0,"cajas":{},"encabezado":[0,0,0,0]}})";
  // A time of -1 is written as given. Missing health and corner data drop their members entirely,
  // but "_corners" stays as an empty object.
  EXPECT_EQ(Escribir(Resultado{}, Diagnostico{}, -1), want)
      << "no health, no re-searched corner, and the diagnostic code falls back to the result's";
}

TEST(LecturaJson, NonFiniteNumberIsRefusedWherever) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // Each entry spoils one number in an otherwise valid reading. Some index straight into Review
  // and the "respuestas_1" bubbles, so they rely on the entries that Lectura's constructor adds.
  const std::pair<const char*, std::function<void(Lectura&)>> cases[] = {
      {"confidence", [&](Lectura& l) { l.r.Review[1] = Revision{"5", "double", std::nullopt, "A", nan}; }},
      {"ratio", [&](Lectura& l) { l.d.Burbujas["respuestas_1"][0] = Burbuja{"A", 1, 2, nan, 3}; }},
      {"media", [&](Lectura& l) { l.d.Burbujas["respuestas_1"][1] = Burbuja{"A", 1, 2, 0, -inf}; }},
      {"health", [&](Lectura& l) { l.d.Alineacion = SaludAlineacion{1, 0, 0, 0, 0, inf}; }},
      {"_orientacion", [&](Lectura& l) { l.d.PuntajeOrientacion = nan; }},
      {"_fondo", [&](Lectura& l) { l.d.Fondo = inf; }},
      {"_fillThr", [&](Lectura& l) { l.d.FillThr = nan; }},
      {"_reviewThr", [&](Lectura& l) { l.d.ReviewThr = nan; }},
      {"corner", [&](Lectura& l) { l.d.Corners.Set("br", Point{1, nan}); }},
  };
  for (const auto& [where, spoil] : cases) {
    // Built anew for each case, so that a number spoiled earlier cannot be the cause of a later
    // refusal.
    Lectura l;
    spoil(l);
    std::string out;
    json::Writer w(out);
    try {
      LecturaJson::Escribir(w, l.r, l.d, 0);
      ADD_FAILURE() << "a non-finite " << where << " was written: " << out;
    } catch (const Failure& e) {
      EXPECT_EQ(e.kind(), FailureKind::Argument) << where;
      // The failure arrives while the document is being written, so the buffer may already hold
      // part of it. Complete staying false is how a caller can tell that the text is unusable.
      EXPECT_FALSE(w.Complete()) << where;
    }
  }
}
