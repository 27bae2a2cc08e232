/*
 * Scans the uninstall subkeys under the WOW6432Node view for a display name that contains the
 * runtime's name, and stops at the first match.
 */
#include "launcher/ui/VcRuntimeCheck.h"

#include <string>

#include "platform/codepage.h"
#include "platform/registry.h"

bool HasVcRuntime2013x64() {
  const std::string key = kUninstallKey;
  if (!platform::RegKeyExists(platform::Hive::LocalMachine, key)) return false;
  for (const std::string& subkey : platform::RegListSubkeys(platform::Hive::LocalMachine, key)) {
    // Only subkeys whose names start with a brace are examined.
    if (subkey.empty() || subkey[0] != '{') continue;
    platform::RegValue value;
    if (!platform::RegReadValue(platform::Hive::LocalMachine, key + subkey, "DisplayName", &value)) continue;
    // The name is read into a buffer of 1024 bytes: 511 characters and the terminator.
    std::u16string name = value.Text().substr(0, 511);
    // A substring match, so longer names that contain the runtime's name also count.
    if (name.find(platform::Utf8ToUtf16(kVcRuntimeDisplayName)) != std::u16string::npos) return true;
  }
  return false;
}
