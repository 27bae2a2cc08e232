/*
 * Derives a machine hash from the first network adapter's address, or a sequential UUID's node
 * bytes, as dashed hex, plus the first usable disk serial after cleaning, hashed with SHA-1.
 * GetMachineHash gathers both pieces and passes them to MachineHashOf, which can also take fixed
 * inputs.
 */
#include "common/telemetry/MachineIdentity.h"

#include <cctype>
#include <cstdio>

#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/disk_serial.h"
#include "platform/guid.h"
#include "platform/network_adapter.h"

namespace {

constexpr size_t kTextBufferSize = 1024;

std::string FormatAddress(const uint8_t* bytes) {
  char text[32];
  // 17 characters plus the terminator fit in 32; %2.2X pads each byte to two digits.
  std::snprintf(text, sizeof text, "%2.2X-%2.2X-%2.2X-%2.2X-%2.2X-%2.2X", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5]);
  return text;
}

bool IsLetterOrDigit(char c) {
  // The cast to unsigned char keeps bytes above 0x7F from reaching isalnum as negative values.
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string GetMacText() {
  return GetMacTextFrom("/sys/class/net");
}

std::string GetMacTextFrom(const std::string& sysClassNet) {
  platform::HardwareAddress address;
  if (platform::FirstAdapterAddress(&address, sysClassNet)) return FormatAddress(address.data());
  platform::Guid uuid;
  // data4 bytes 2 to 7 are the six node bytes.
  if (platform::CreateSequentialUuid(&uuid)) return FormatAddress(uuid.data4 + 2);
  return "";
}

std::string CleanSerialText(const std::string& text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\0') clean.push_back(c);
  }
  size_t begin = 0;
  size_t end = clean.size();
  // Trailing characters are trimmed only while leading ones are being dropped. "--AB-" becomes
  // "AB", but "AB-" stays "AB-" because its first character is already a letter.
  while (begin < end && !IsLetterOrDigit(clean[begin])) {
    ++begin;
    while (end > begin && !IsLetterOrDigit(clean[end - 1])) --end;
  }
  return clean.substr(begin, end - begin);
}

int GetDiskSerial(std::string* serial) {
  serial->clear();
  for (const std::string& reported : platform::DiskSerials()) {
    std::string clean = CleanSerialText(reported);
    // Cleaning leaves either empty text or text that starts with a letter or digit; the first disk
    // that gives such text wins.
    if (!clean.empty() && IsLetterOrDigit(clean[0])) {
      *serial = clean.substr(0, kTextBufferSize - 1);
      break;
    }
  }
  return static_cast<int>(serial->size());
}

std::u16string MachineHashOf(const std::string& macText, const std::string& diskSerial) {
  std::u16string machine = platform::Utf8ToUtf16(macText) + platform::Utf8ToUtf16(diskSerial);
  std::string hex;
  // The address and serial are joined without a separator. With both empty, no hash is made and
  // the result is empty.
  if (machine.empty() || !RvChecksum_SHA1::Instance()->MakeStringHex(platform::Utf16ToUtf8(machine), hex)) return u"";
  return platform::Utf8ToUtf16(hex);
}

std::u16string GetMachineHash() {
  std::string serial;
  GetDiskSerial(&serial);
  return MachineHashOf(GetMacText(), serial);
}
