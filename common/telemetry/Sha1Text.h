// SHA-1 digest as 40 lower-case hexadecimal digits.
#pragma once

#include <string>

std::string Sha1LowerHex(const std::string& bytes);
