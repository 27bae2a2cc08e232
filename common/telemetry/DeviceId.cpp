/*
 * Returns the stored device identifier, or makes one from the machine hash and a fresh GUID and
 * stores it under the game's key.
 */
#include "common/telemetry/DeviceId.h"

#include <cstdio>

#include "common/telemetry/MachineIdentity.h"
#include "common/telemetry/RegistryText.h"
#include "platform/codepage.h"
#include "platform/guid.h"

std::u16string GetDeviceId() {
  std::u16string stored;
  ReadRegText(kDeviceIdValueName, GameRegistryKey(), &stored);
  if (!stored.empty()) return stored;
  std::u16string made = MakeDeviceId();
  // The new identifier is returned even when storing it fails.
  WriteRegValue(kDeviceIdValueName, made, REG_BINARY_TYPE, GameRegistryKey());
  return made;
}

std::u16string MakeDeviceId() {
  // With every piece present, the result is 7 + 1 + 40 + 1 + 36 = 85 characters. An empty hash or
  // GUID shortens it but keeps both separators.
  return u"UNITYPC" + std::u16string(1, u'\x02') + GetMachineHash() + u'\x02' + NewGuidText();
}

std::u16string NewGuidText() {
  platform::Guid guid;
  if (!platform::CreateGuid(&guid)) return u"";
  char text[64];
  // The eight data4 bytes are split two and six, giving the 8-4-4-4-12 groups.
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return platform::Utf8ToUtf16(text);
}
