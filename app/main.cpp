#include <malloc.h>
#include <sys/mman.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/program.h"

namespace {

// A reading allocates and frees picture-sized blocks several times (the decoder's planes and
// pixels, the scaled sheet, the turned candidates), and a fresh page costs a fault per 4 KiB.
// Kept in the heap instead of handed back to the system, each block is reused; and the heap's
// first 128 MiB, reserved (not touched) here, may be backed by huge pages where the system
// offers them on request. Only the speed changes: the peak stays what the reading needs.
void PrepararMemoria() {
  constexpr size_t kReserva = size_t{128} << 20, kPagina = size_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  if (void* p = malloc(kReserva)) {
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kPagina - 1) & ~uintptr_t{kPagina - 1};
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + kReserva) & ~uintptr_t{kPagina - 1};
    if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
    free(p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away is a dropped answer (EPIPE), not a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  PrepararMemoria();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return omr::app::Programa(args);
  } catch (const omr::app::FalloConsola& e) {
    std::fprintf(stderr, "zelto-omr: %s\n", e.what());
    return 74;
  }
}
