// Each engine step on a loaded 1600-px sheet, then the whole reading and the result writer.
// The steps are driven in the order of a reading, each from the state the earlier ones left.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/Muestras.h"
#include "omr/engine/OmrReader.h"
#include "omr/json/Writer.h"
#include "omr/output/LecturaJson.h"

namespace omr::bench {
namespace {

enum class Paso { Cargado, Orientado, ConCodigo, ConPapel };

struct Estado {
  OmrReader r;
  double escala = 0;
  int32_t sampleR = 0;
};

// A reader brought up to `hasta`, as a reading would leave it there.
Estado Preparar(const Muestra& m, Paso hasta) {
  Estado e;
  OmrReader& r = e.r;
  r.Cargar(m.datos);
  r.FijarCanal(m.p.dropout_channel);
  r.FijarRegistro(m.p);
  if (hasta == Paso::Cargado) return e;
  const ResultadoOrientacion o = r.Orientar(m.p);
  if (hasta == Paso::Orientado) return e;
  Codigo c = r.LeerCodigo();
  if (c.Estado != "ok" && (m.p.codigo || !o.Confirmada))
    if (auto s = r.SondearCodigo()) c = *s;
  if (hasta == Paso::ConCodigo) return e;
  r.papel = r.PapelDeHoja();
  e.escala = (r.escalaX + r.escalaY) * 0.5;
  const double br = m.p.bubble_radius.value_or(10);
  e.sampleR = std::max<int32_t>(3, Round((br * e.escala) * 0.72));
  r.radioBurbuja = br * e.escala;
  return e;
}

// The thresholds and every question's decision, routed into a result.
Resultado Decidir(const Plantilla& p, const OmrReader::Colocacion& col) {
  Resultado r;
  OmrReader::Decidir(p, col, OmrReader::UmbralesDe(p, col), r);
  return r;
}

const Muestra& Hoja(benchmark::State& s) {
  const Muestra& m = Jpg1600(static_cast<int32_t>(s.range(0)));
  s.SetLabel(m.archivo);
  return m;
}

void Esquinas(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  const Estado e = Preparar(m, Paso::Cargado);
  for (auto _ : s) {
    OmrReader r = e.r;
    r.Esquinas(m.p);
    benchmark::DoNotOptimize(r.escalaX);
  }
}
BENCHMARK(Esquinas)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

// Corner search once per candidate turn, and the orientation score.
void Orientar(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  const Estado e = Preparar(m, Paso::Cargado);
  for (auto _ : s) {
    OmrReader r = e.r;
    benchmark::DoNotOptimize(r.Orientar(m.p));
  }
}
BENCHMARK(Orientar)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

void Codigo(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  const Estado e = Preparar(m, Paso::Orientado);
  for (auto _ : s) benchmark::DoNotOptimize(e.r.LeerCodigo());
}
BENCHMARK(Codigo)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

void Papel(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  const Estado e = Preparar(m, Paso::ConCodigo);
  for (auto _ : s) benchmark::DoNotOptimize(e.r.PapelDeHoja());
}
BENCHMARK(Papel)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

// Row marks, ring search and every bubble measured.
void Colocar(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  const Estado e = Preparar(m, Paso::ConPapel);
  for (auto _ : s) {
    OmrReader r = e.r;
    benchmark::DoNotOptimize(r.ColocarYMedir(m.p, e.escala, e.sampleR));
  }
}
BENCHMARK(Colocar)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

void Decisiones(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  Estado e = Preparar(m, Paso::ConPapel);
  const OmrReader::Colocacion col = e.r.ColocarYMedir(m.p, e.escala, e.sampleR);
  for (auto _ : s) benchmark::DoNotOptimize(Decidir(m.p, col));
}
BENCHMARK(Decisiones)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

// The whole reading from the file's bytes, as the front end calls it.
void Leer(benchmark::State& s) {
  const Muestra& m = s.range(0) == 4000 ? Jpg4000x3000() : s.range(0) == 2480 ? Png2480x3508() : Jpg1600(static_cast<int32_t>(s.range(0)));
  s.SetLabel(m.archivo);
  for (auto _ : s) {
    OmrReader r;
    benchmark::DoNotOptimize(r.Leer(m.datos, m.p));
  }
}
BENCHMARK(Leer)->Arg(60)->Arg(20)->Arg(4000)->Arg(2480)->Unit(benchmark::kMillisecond);

// Everything Leer does after the load: the cost that sits on top of the decode.
void LeerCargada(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  OmrReader cargado;
  cargado.Cargar(m.datos);
  for (auto _ : s) {
    OmrReader r = cargado;
    benchmark::DoNotOptimize(r.LeerCargada(m.p));
  }
}
BENCHMARK(LeerCargada)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

void Plantilla(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  for (auto _ : s) benchmark::DoNotOptimize(Plantilla::DesdeJson(m.textoPlantilla));
}
BENCHMARK(Plantilla)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

void Escribir(benchmark::State& s) {
  const Muestra& m = Hoja(s);
  OmrReader r;
  const Resultado res = r.Leer(m.datos, m.p);
  std::string salida;
  for (auto _ : s) {
    salida.clear();
    json::Writer w(salida);
    LecturaJson::Escribir(w, res, r.diag, 12);
    benchmark::DoNotOptimize(salida.data());
  }
  s.SetLabel(std::to_string(salida.size()) + " bytes");
}
BENCHMARK(Escribir)->Arg(60)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace omr::bench
