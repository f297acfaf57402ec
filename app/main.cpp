#include <cstdio>
#include <cstring>

#include "omr/model/Records.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(omr::kVersion, stdout);
      std::fputs("\r\n", stdout);
      return 0;
    }
  }
  return 1;
}
