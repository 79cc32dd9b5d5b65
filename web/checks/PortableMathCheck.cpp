// The browser build's trigonometry (platform/core/PortableMath.cpp compiled by emscripten, with the
// flags of the game's code) against the table the native tests check: the same bits, or run records
// would not replay across builds. Run by node; exit code 0 when every result matches.
#include <cstdio>

#include "tests/platform/PortableMathTable.h"

int main() {
  const auto mismatches = portable_math_table::mismatches();
  for (const std::string& m : mismatches) std::printf("FAIL %s\n", m.c_str());
  if (mismatches.empty()) std::printf("PASS: the web build's trigonometry gives the table's bits\n");
  return mismatches.empty() ? 0 : 1;
}
