// Google Benchmark's main, plus "--muestras=DIR": paint the sample sheets into DIR and stop,
// so that tools/bench.sh can time the executable on the very files measured here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/Muestras.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--muestras=", 11) != 0) continue;
    try {
      omr::bench::EscribirMuestras(argv[i] + 11);
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
