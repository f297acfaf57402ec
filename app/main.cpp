#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/program.h"

int main(int argc, char** argv) {
  // A reader that went away is a dropped answer (EPIPE), not a killed process.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    return omr::app::Programa(args);
  } catch (const omr::app::FalloConsola& e) {
    std::fprintf(stderr, "zelto-omr: %s\n", e.what());
    return 74;
  }
}
