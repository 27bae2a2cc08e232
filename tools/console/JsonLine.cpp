/*
 * Builds one JSON object as text on one line. The object starts as "{" and gains one key and value
 * per Add, with the event field added first. Text() closes the object with "}" without changing
 * the stored text, so it can be called at any point. Every key and string value goes through
 * Quote.
 */
#include "tools/console/JsonLine.h"

#include <cstdio>

namespace console {

std::string JsonLine::Quote(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          quoted += escaped;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

void JsonLine::Key(const std::string& key) {
  // A size above 1 means a field already follows the "{". The constructor's event field is always
  // first, so every later key is preceded by a comma.
  if (m_text.size() > 1) m_text += ",";
  m_text += Quote(key) + ":";
}

JsonLine& JsonLine::Add(const std::string& key, const std::string& value) {
  Key(key);
  m_text += Quote(value);
  return *this;
}

JsonLine& JsonLine::Add(const std::string& key, int64_t value) {
  Key(key);
  m_text += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Add(const std::string& key, double value) {
  char text[32];
  // One decimal place, e.g. 2.345 is written as 2.3.
  std::snprintf(text, sizeof text, "%.1f", value);
  Key(key);
  m_text += text;
  return *this;
}

JsonLine& JsonLine::Add(const std::string& key, bool value) {
  Key(key);
  m_text += value ? "true" : "false";
  return *this;
}

}  // namespace console
