#include "tools/eventlog/EventUploadParser.h"

#include <vector>

#include "tools/eventlog/TextEscape.h"

namespace {

constexpr size_t kRecordFields = 18;

// The value of "key=" at the start of text up to the next "&"; the rest after it.
bool TakeField(const std::string& text, size_t* at, const std::string& key, std::string* value) {
  if (text.compare(*at, key.size() + 1, key + "=") != 0) return false;
  const size_t start = *at + key.size() + 1;
  const size_t end = text.find('&', start);
  if (end == std::string::npos) return false;
  *value = text.substr(start, end - start);
  *at = end + 1;
  return true;
}

}  // namespace

bool ParseEventUpload(const std::string& body, UploadedEvent* event, std::string* error) {
  // Stores hold the fields as text: the programs send UTF-8, and nothing else is stored.
  if (!IsCleanUtf8(body)) {
    *error = "the body is not UTF-8 text without NUL bytes";
    return false;
  }
  size_t at = 0;
  if (!TakeField(body, &at, "appkey", &event->appKey) || !TakeField(body, &at, "type", &event->type) ||
      body.compare(at, 4, "log=") != 0) {
    *error = "the body does not start with appkey=...&type=...&log=";
    return false;
  }
  // The record is not encoded: everything after "log=" is the record, "&" and "=" included.
  event->record = body.substr(at + 4);
  std::vector<std::string> fields(1);
  for (char c : event->record) {
    if (c == '\x01') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() < kRecordFields) {
    *error = "the record has " + std::to_string(fields.size()) + " fields, not " + std::to_string(kRecordFields);
    return false;
  }
  // A parameter holding the separator keeps it.
  for (size_t i = kRecordFields; i < fields.size(); ++i) fields[kRecordFields - 1] += '\x01' + fields[i];
  event->time = fields[0];
  event->device = fields[1];
  event->attribution = fields[6];
  event->biId = fields[15];
  event->name = fields[16];
  event->parameter = fields[17];
  if (event->name.empty()) {
    *error = "the record names no event";
    return false;
  }
  return true;
}
