// Repeatable file contents for tests: bytes that do not compress and differ per seed.
#pragma once

#include <cstddef>
#include <string>

namespace qmtest {

std::string PseudoRandomBytes(size_t size, unsigned seed);

}  // namespace qmtest
