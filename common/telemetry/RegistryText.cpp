/*
 * Reads values below the current user's hive as UTF-16 text, and writes text either as wide text
 * or as UTF-8 bytes. Binary values are read as code page 936 but written as UTF-8, so text with
 * only ASCII characters reads back the same.
 */
#include "common/telemetry/RegistryText.h"

#include "platform/codepage.h"
#include "platform/registry.h"

namespace {
constexpr size_t kValueBufferSize = 256;
}

int ReadRegText(const std::string& valueName, const std::string& keyPath, std::u16string* text) {
  platform::RegValue value;
  if (!platform::RegReadValue(platform::Hive::CurrentUser, keyPath, valueName, &value)) return -1;
  // A value over 256 bytes gives -1 and leaves text unchanged, even though the read succeeded.
  if (value.data.size() > kValueBufferSize) return -1;  // does not fit the buffer
  if (value.type == platform::RegType::Binary) {
    std::string bytes(value.data.begin(), value.data.end());
    *text = platform::Cp936ToUtf16(bytes.substr(0, bytes.find('\0')));
  } else {
    std::u16string wide;
    // Bytes are taken as little-endian pairs, an odd last byte is ignored, and reading stops at a
    // zero unit. For example, 41 00 42 00 00 00 gives "AB".
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
      char16_t unit = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
      if (unit == 0) break;
      wide.push_back(unit);
    }
    *text = wide;
  }
  return static_cast<int>(value.type);
}

bool WriteRegValue(const std::string& valueName, const std::u16string& text, int type, const std::string& keyPath) {
  platform::RegValue value;
  // Any type other than 3 is written as wide text.
  if (type == REG_BINARY_TYPE) {
    std::string bytes = platform::Utf16ToUtf8(text);
    value = platform::RegValue::FromBinary(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  } else {
    value = platform::RegValue::FromText(text);
  }
  return platform::RegWriteValue(platform::Hive::CurrentUser, keyPath, valueName, value);
}
