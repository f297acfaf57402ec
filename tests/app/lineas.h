#pragma once
// A server's answer stream split into its lines.
#include <string>
#include <vector>

namespace omr_test {

// The lines of a server's output, each without its final LF; a missing final LF leaves "<no LF>".
inline std::vector<std::string> Lineas(const std::string& out) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < out.size()) {
    const size_t j = out.find('\n', i);
    if (j == std::string::npos) {
      v.push_back(out.substr(i) + "<no LF>");
      break;
    }
    v.push_back(out.substr(i, j - i));
    i = j + 1;
  }
  return v;
}

}  // namespace omr_test
