/*
 * Converts between bytes and padded standard base64 with libsodium; decoding trims surrounding
 * blanks and rejects any text that does not decode to its very end.
 */
#include "common/signing/Base64.h"

#include <sodium.h>

namespace signing {

std::string ToBase64(const std::string& bytes) {
  // The encoded length includes libsodium's terminating zero.
  const size_t length = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string text(length, '\0');
  sodium_bin2base64(text.data(), length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(length - 1);  // the terminating zero
  return text;
}

bool FromBase64(const std::string& text, std::string* bytes) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  // Empty or all-blank text fails here, so end is never npos below.
  if (begin == std::string::npos) return false;
  const std::string trimmed = text.substr(begin, end - begin + 1);
  // Decoded bytes never outnumber the text's characters, so this buffer is large enough.
  std::string out(trimmed.size(), '\0');
  size_t length = 0;
  const char* stop = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), trimmed.data(), trimmed.size(),
                        nullptr, &length, &stop, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      stop != trimmed.data() + trimmed.size()) {
    return false;
  }
  out.resize(length);
  *bytes = out;
  return true;
}

}  // namespace signing
