// One JSON object on one line, for tools and CI that read a console tool's events.
#pragma once

#include <cstdint>
#include <string>

namespace console {

class JsonLine {
 public:
  explicit JsonLine(const std::string& event) { Add("event", event); }
  JsonLine& Add(const std::string& key, const std::string& value);
  JsonLine& Add(const std::string& key, const char* value) { return Add(key, std::string(value)); }
  JsonLine& Add(const std::string& key, int64_t value);
  JsonLine& Add(const std::string& key, int value) { return Add(key, static_cast<int64_t>(value)); }
  JsonLine& Add(const std::string& key, double value);
  JsonLine& Add(const std::string& key, bool value);
  std::string Text() const { return m_text + "}"; }

  // A JSON string literal of UTF-8 text.
  static std::string Quote(const std::string& text);

 private:
  void Key(const std::string& key);
  std::string m_text = "{";
};

}  // namespace console
