/*
 * Builds a resource key by writing each byte of the type name as two hexadecimal digits.
 */
#include <cctype>

#include "installer/CarriedResources.h"

std::string CarriedResourceKey(uint16_t id, const std::string& type) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string key;
  key.reserve(type.size() * 2 + 8);
  for (size_t i = 0; i < type.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(type[i]);
    // A lead byte above 0x80 (other than 0xFF) that has a following byte is written together with
    // that byte unchanged, so upper-casing never touches a trail byte.
    if (c > 0x80 && c != 0xFF && i + 1 < type.size()) {
      // A two-byte character stays as it is, trail byte included.
      for (unsigned char b : {c, static_cast<unsigned char>(type[i + 1])}) {
        key += kDigits[b >> 4];
        key += kDigits[b & 0x0F];
      }
      ++i;
      continue;
    }
    c = static_cast<unsigned char>(std::toupper(c));
    key += kDigits[c >> 4];
    key += kDigits[c & 0x0F];
  }
  return key + "/" + std::to_string(id);
}
