// The floor and the loading step: stb's decode alone, Imagen::Abrir, OmrReader::Cargar, and
// the two image operations that loading may add.
#include <benchmark/benchmark.h>
#include <stb_image.h>

#include "bench/Muestras.h"
#include "omr/engine/OmrReader.h"
#include "omr/image/Imagen.h"

namespace omr::bench {
namespace {

const Muestra& Elegir(int64_t i) {
  switch (i) {
    case 0: return Jpg1600(60);
    case 1: return Jpg4000x3000();
    default: return Png2480x3508();
  }
}

void Rotular(benchmark::State& s, const Muestra& m) {
  // A label, not a counter: the CSV reporter wants every row to carry the same counters.
  s.SetLabel(m.archivo + " " + std::to_string(m.w) + "x" + std::to_string(m.h));
}

// The floor: nothing can read a sheet faster than its file decodes.
void StbDecode(benchmark::State& s) {
  const Muestra& m = Elegir(s.range(0));
  for (auto _ : s) {
    int w = 0, h = 0, comp = 0;
    uint8_t* px = stbi_load_from_memory(m.datos.data(), static_cast<int>(m.datos.size()), &w, &h, &comp, 3);
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
  Rotular(s, m);
}
BENCHMARK(StbDecode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void Abrir(benchmark::State& s) {
  const Muestra& m = Elegir(s.range(0));
  for (auto _ : s) benchmark::DoNotOptimize(Imagen::Abrir(m.datos));
  Rotular(s, m);
}
BENCHMARK(Abrir)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Decode, Exif turn and scale-down to the working image.
void Cargar(benchmark::State& s) {
  const Muestra& m = Elegir(s.range(0));
  for (auto _ : s) {
    OmrReader r;
    r.Cargar(m.datos);
    benchmark::DoNotOptimize(r.W);
  }
  Rotular(s, m);
}
BENCHMARK(Cargar)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void Escalar(benchmark::State& s) {
  const Muestra& m = Elegir(s.range(0));
  const Imagen img = Imagen::Abrir(m.datos);
  const int32_t lado = img.W() > img.H() ? img.W() : img.H();
  const int32_t ancho = static_cast<int32_t>((img.W() * 1600.0) / lado + 0.5);
  for (auto _ : s) benchmark::DoNotOptimize(img.Escalar(ancho));
  Rotular(s, m);
}
BENCHMARK(Escalar)->DenseRange(1, 2)->Unit(benchmark::kMillisecond);

void Girar(benchmark::State& s) {
  const Muestra& m = Elegir(s.range(0));
  const Imagen img = Imagen::Abrir(m.datos);
  const int32_t grados = static_cast<int32_t>(s.range(1));
  for (auto _ : s) benchmark::DoNotOptimize(img.Girar(grados));
  Rotular(s, m);
}
BENCHMARK(Girar)->ArgsProduct({{0, 1}, {90, 180}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace omr::bench
