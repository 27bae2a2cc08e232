/*
 * Converts text between code page 936 narrow bytes, UTF-8 and UTF-16. Narrow and UTF-8 texts go
 * through iconv, either leniently (Convert writes a replacement for each bad unit and carries on)
 * or strictly (ConvertExact fails at the first bad sequence). An all-ASCII text skips iconv,
 * because its bytes are the same in both encodings. UTF-8 and UTF-16 are converted by hand, and
 * the UTF-16 routes to and from the code page pass through UTF-8. The iconv name of the code page
 * is probed once and then cached.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

// iconv descriptors are not thread-safe; each conversion opens its own (cheap compared to file I/O).
std::string Convert(const char* to, const char* from, std::string_view input, std::string_view replacement,
                    size_t inputUnit) {
  std::string out;
  // Empty input returns empty without opening a descriptor.
  if (input.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  // When iconv cannot open this pair, the input comes back unchanged rather than empty.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(input);
  // The starting size is four bytes per input byte plus slack, so 10 input bytes give 48; E2BIG
  // grows it further when needed.
  out.resize(input.size() * 4 + 8);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // A result other than -1 means all input was consumed.
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = out.size() - outLeft;
      // Resizing may move the data, so dst is set again at the same offset into the doubled
      // buffer.
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // Invalid or truncated sequence: emit the replacement and skip one input unit.
    if (outLeft < replacement.size() + 8) {
      size_t used = out.size() - outLeft;
      out.resize(out.size() * 2 + replacement.size());
      dst = out.data() + used;
      outLeft = out.size() - used;
    }
    for (char c : replacement) {
      *dst++ = c;
      --outLeft;
    }
    // One byte is skipped per error, so a character of n bytes that cannot be converted can leave
    // up to n '?' marks.
    size_t skip = inLeft < inputUnit ? inLeft : inputUnit;
    in += skip;
    inLeft -= skip;
  }
  out.resize(out.size() - outLeft);
  iconv_close(cd);
  return out;
}

// Without replacements: false at the first sequence that cannot be converted.
bool ConvertExact(const char* to, const char* from, std::string_view input, std::string* out) {
  out->clear();
  // Empty input counts as success, with an empty output.
  if (input.empty()) return true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->resize(input.size() * 4 + 8);
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* dst = out->data();
  size_t outLeft = out->size();
  // Only one call is made, so any error here, E2BIG included, fails the conversion.
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  // Flush any shift state; the encodings used here have none, but a truncated input shows here.
  bool ok = r != static_cast<size_t>(-1) && inLeft == 0 &&
            iconv(cd, nullptr, nullptr, &dst, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // On failure the output is emptied, so a partial result is never returned.
  out->resize(ok ? out->size() - outLeft : 0);
  return ok;
}

const char* NarrowCodePage() {
  // The lambda runs only on the first call, and the static's initialisation is thread-safe; the
  // result is CP936 when this iconv knows that name, otherwise GBK.
  static const char* name = [] {
    iconv_t cd = iconv_open("UTF-8", "CP936");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      iconv_close(cd);
      return "CP936";
    }
    return "GBK";
  }();
  return name;
}

}  // namespace

std::string Cp936ToUtf8(std::string_view text) {
  // Pure ASCII needs no conversion; most paths and INI texts are ASCII.
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return std::string(text);
  return Convert("UTF-8", NarrowCodePage(), text, "?", 1);
}

// The same ASCII shortcut applies in this direction.
std::string Utf8ToCp936(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return std::string(text);
  return Convert(NarrowCodePage(), "UTF-8", text, "?", 1);
}

bool Utf8ToCp936Exact(std::string_view text, std::string* out) {
  return ConvertExact(NarrowCodePage(), "UTF-8", text, out);
}

bool Cp936ToUtf8Exact(std::string_view text, std::string* out) {
  return ConvertExact("UTF-8", NarrowCodePage(), text, out);
}

// The text passes through UTF-8, so bad narrow bytes are already '?' before UTF-16 is built.
std::u16string Cp936ToUtf16(std::string_view text) {
  return Utf8ToUtf16(Cp936ToUtf8(text));
}

std::string Utf16ToCp936(std::u16string_view text) {
  return Utf8ToCp936(Utf16ToUtf8(text));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the most a single unit needs; a surrogate pair is two units and needs
  // four bytes, so the reserve still covers it.
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A valid pair is joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // lone surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // For example 0x4E2D is written as E4 B8 AD.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // The number of UTF-16 units never exceeds the number of UTF-8 bytes, since a four-byte sequence
  // gives two units.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c;
    size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      len = 4;
    } else {
      out += u'?';
      ++i;
      continue;
    }
    // A sequence cut short at the end of the text gives one '?' and ends the loop.
    if (i + len > text.size()) {
      out += u'?';
      break;
    }
    bool valid = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (t & 0x3F);
    }
    if (!valid) {
      out += u'?';
      // Only the lead byte is skipped, so the bytes that follow are looked at again as new leads.
      ++i;
      continue;
    }
    i += len;
    // For example 0x1F600 becomes D83D DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace platform
