/*
 * Each byte is the top eight bits of a linear congruential step, started from a value derived from
 * seed.
 */
#include "support/TestBytes.h"

#include <cstdint>

namespace qmtest {

std::string PseudoRandomBytes(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

}  // namespace qmtest
