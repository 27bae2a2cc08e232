/*
 * Escapes stored event texts for HTML, JSON, CSV and URL query output, and checks that a text is
 * well-formed UTF-8 without NUL bytes. Each function walks the text one byte at a time and builds
 * a new string; none of them share state, so they can be called in any order. The HTML, JSON and
 * CSV escapers rewrite only ASCII specials and control bytes and copy bytes at or above 0x80
 * unchanged, so multi-byte UTF-8 characters pass through whole.
 */
#include "tools/eventlog/TextEscape.h"

#include <cstdio>

std::string EscapeHtml(const std::string& text) {
  std::string out;
  // Only a lower bound: each replaced character grows the output, for example "a<b" becomes
  // "a&lt;b", six bytes from three.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // XML 1.0 has no control characters but tab and line breaks; show the separators as "|".
        out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '|' : c;
    }
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 upwards are neither escaped nor checked here, so the output is valid JSON
    // only when the input is valid UTF-8.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string CsvField(const std::string& text) {
  // An empty field or one without comma, quote, CR or LF is returned as it is; otherwise the whole
  // field is quoted and each quote doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string EscapeQueryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += c;
    } else {
      char escaped[4];
      // Every byte outside the unreserved set is encoded on its own, so a two-byte UTF-8 character
      // becomes two %XX triplets and a space becomes %20.
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    }
  }
  return out;
}

bool IsCleanUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) return false;
    size_t length;
    unsigned int code;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1Fu;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0Fu;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07u;
    } else {
      // This covers continuation bytes 0x80 to 0xBF appearing as a lead byte, and lead bytes 0xF8
      // to 0xFF.
      return false;
    }
    // Rejects a multi-byte sequence cut off by the end of the text before its continuation bytes
    // are read.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // smallest is indexed by sequence length. For example, C0 80 decodes to 0 with length 2, which
    // is below 0x80, so it is rejected.
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}
