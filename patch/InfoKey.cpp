#include "patch/InfoCrypt.h"

// The key comes from a linear congruential generator with fixed arithmetic (the classic runtime
// rand()), spelled out here so that the key never depends on the host's C library.
namespace {

class KeyGenerator {
 public:
  explicit KeyGenerator(uint32_t seed) : m_state(seed) {}
  uint32_t Next() {
    m_state = m_state * 214013u + 2531011u;  // modulo 2^32 by unsigned wrap-around
    return (m_state >> 16) & 0x7FFFu;
  }

 private:
  uint32_t m_state;
};

}  // namespace

void MakeInfoKey(unsigned char* key) {
  MakeInfoKeyFromSeed(kInfoKeySeed, key);
}

void MakeInfoKeyFromSeed(uint32_t seed, unsigned char* key) {
  KeyGenerator generator(seed);
  for (size_t i = 0; i < kInfoKeySize; ++i) key[i] = static_cast<unsigned char>(generator.Next() % 255);
}
