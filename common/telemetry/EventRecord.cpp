/*
 * Builds the event record from the context's clock and identity, the qmbiID file and fixed values,
 * joined into 18 fields by the character 0x01.
 */
#include "common/telemetry/EventRecord.h"

#include <cstdio>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"

namespace {

constexpr char16_t kFieldSeparator = u'\x01';

// The "qmbiID" file of the current directory, whole, decoded as UTF-8; empty when missing.
std::u16string ReadBiId() {
  // A relative name, so the file is looked up in the process's current directory, and read again
  // for every record.
  platform::FileHandle file = platform::OpenFile("qmbiID", "rb");
  if (!file) return u"";
  std::string bytes;
  char block[4096];
  size_t count;
  while ((count = std::fread(block, 1, sizeof block, file.get())) > 0) bytes.append(block, count);
  return platform::Utf8ToUtf16(bytes);
}

std::u16string FormatTime(const platform::LocalTime& t) {
  char text[64];
  // Each field is zero-padded, for example month 3 becomes "03"; a four-digit year gives 19
  // characters.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return platform::Utf8ToUtf16(text);
}

}  // namespace

std::u16string BuildEventRecord(const std::u16string& name, const std::u16string& parameter) {
  return BuildEventRecord(name, parameter, GetEventContext());
}

std::u16string BuildEventRecord(const std::u16string& name, const std::u16string& parameter,
                                const EventContext& context) {
  // Fields are computed in record order.
  std::u16string time = FormatTime(context.localTime());
  std::u16string deviceId = context.deviceId();
  std::u16string attribution = context.attribution();
  // An empty attribution falls back to "pc", the same text as the fixed field before it.
  if (attribution.empty()) attribution = u"pc";
  std::u16string biId = ReadBiId();
  // Field 0 is the time, 1 the device id, 6 the attribution, 15 the qmbiID text, 16 the name and
  // 17 the parameter; every other field is fixed.
  const std::vector<std::u16string> fields = {
      time, deviceId, u"1000000002", u"0", u"0", u"pc", attribution, u"0x0", u"network",
      u"0", u"1000",  u"v1.8",       u"",  u"",  u"",   biId,        name,   parameter,
  };
  std::u16string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    // A separator goes before every field but the first, so the 18 fields give 17 separators and
    // empty fields keep their place.
    if (i > 0) record.push_back(kFieldSeparator);
    record += fields[i];
  }
  return record;
}
