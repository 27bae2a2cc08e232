/*
 * Helpers for code page 936 text: blank removal, comma splitting, separator conversion that skips
 * the trail bytes of two-byte characters, conversion to UTF-8 and percent-encoding of URL paths.
 * GbkToUtf8, and UrlEncodeFileName through it, overwrite two shared file-level buffers on every
 * call.
 */
#include "common/base/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"

namespace {

constexpr size_t kGbkLimit = 0x7FFFF;   // input length + 1 above this is refused
constexpr size_t kUtf8Limit = 0x80000;  // an output buffer this large is refused
const char kErrMemory[] = "<ERR_MEMORY>";

// The two conversion buffers grow to the largest size seen and are reused.
std::vector<char16_t> g_wideBuffer;
std::vector<char> g_utf8Buffer;

// Bytes 0x81 to 0xFE begin a two-byte character, so the byte after them is never read as a
// separator.
bool IsLeadByte(unsigned char c) {
  return c > 128 && c != 255;
}

}  // namespace

void RemoveBlanks(std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    // Blanks are dropped everywhere in the text, not only at its ends.
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
  }
  text.swap(kept);
}

int SplitCommaList(const std::string& text, std::vector<std::string>& pieces) {
  pieces.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    // Empty pieces are skipped: "a,,b," gives two pieces, an empty text none.
    if (comma > start) pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return static_cast<int>(pieces.size());
}

std::string ToForwardSlashes(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (IsLeadByte(static_cast<unsigned char>(out[i]))) {
      // The trail byte may be 0x5C; skipping it keeps it from turning into '/'.
      ++i;
      continue;
    }
    if (out[i] == '\\') out[i] = '/';
  }
  return out;
}

std::string GbkToUtf8(const std::string& text) {
  size_t length = text.size();
  if (length + 1 > kGbkLimit) return kErrMemory;
  std::u16string wide = platform::Cp936ToUtf16(text);
  if (g_wideBuffer.size() < length + 1) g_wideBuffer.resize(length + 1);
  std::fill(g_wideBuffer.begin(), g_wideBuffer.begin() + static_cast<long>(length + 1), 0);
  // Each input byte yields at most one UTF-16 unit, so copying at most length units loses nothing.
  std::copy(wide.begin(), wide.begin() + static_cast<long>(std::min(wide.size(), length)), g_wideBuffer.begin());

  // Three output bytes per two input bytes plus four: a 10-byte input gets 19 bytes, of which at
  // most 18 are filled.
  size_t outSize = (length / 2) * 3 + 4;
  if (outSize >= kUtf8Limit) return kErrMemory;
  if (g_utf8Buffer.size() < outSize) g_utf8Buffer.resize(outSize);
  std::fill(g_utf8Buffer.begin(), g_utf8Buffer.begin() + static_cast<long>(outSize), 0);
  size_t used = 0;
  for (size_t i = 0; i < length && g_wideBuffer[i] != 0; ++i) {
    unsigned unit = g_wideBuffer[i];
    char bytes[3];
    size_t n;
    if (unit < 0x80) {
      bytes[0] = static_cast<char>(unit);
      n = 1;
    } else if (unit < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (unit >> 6));
      bytes[1] = static_cast<char>(0x80 | (unit & 0x3F));
      n = 2;
    } else {
      bytes[0] = static_cast<char>(0xE0 | (unit >> 12));
      bytes[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (unit & 0x3F));
      n = 3;
    }
    // The test comes before the copy, so a character that would overflow ends the output whole,
    // never cut in half.
    if (used + n > outSize - 1) break;  // keep the terminating zero
    std::memcpy(&g_utf8Buffer[used], bytes, n);
    used += n;
  }
  return std::string(g_utf8Buffer.data(), used);
}

std::string UrlEncodeFileName(const std::string& url) {
  if (url.empty()) return std::string();
  std::string utf8 = GbkToUtf8(url);
  // The slash that ends the host of scheme://host/path is the first one at index 8 or later.
  size_t hostEnd = utf8.size() > 8 ? utf8.find('/', 8) : std::string::npos;
  size_t keep = hostEnd == std::string::npos ? 0 : hostEnd + 1;
  std::string out = utf8.substr(0, keep);
  for (size_t i = keep; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::strchr("#&./:?@\\", c) != nullptr;
    // The zero test is needed because strchr matches the terminator when c is zero.
    if (plain && c != 0) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      // Each UTF-8 byte is escaped on its own as two uppercase hex digits: C3 A9 becomes "%C3%A9".
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string WideToAnsi(const std::u16string& text) {
  return platform::Utf16ToCp936(text);
}
std::u16string AnsiToWide(const std::string& text) {
  return platform::Cp936ToUtf16(text);
}
