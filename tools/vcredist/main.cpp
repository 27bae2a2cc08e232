// vcredist.exe: the stand-in for the Visual C++ 2013 runtime installer (x64) that the installer
// carries. It records the runtime the way the vendor's installer does, as an uninstall entry of
// the local machine whose display name the launcher looks for, and ends with 0.
//   vcredist.exe            install (again: the entry is rewritten)
//   vcredist.exe /uninstall remove the entry
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry.h"

namespace {

constexpr char kUninstallKey[] = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The entry's own key; the launcher examines subkeys whose names begin with "{".
constexpr char kEntryName[] = "{5E0C8F3A-2013-4B1E-9C64-51D1A0C2B013}";
constexpr char16_t kDisplayName[] = u"Microsoft Visual C++ 2013 Redistributable (x64) - 12.0.40664";

bool Install(const std::string& key) {
  using platform::Hive;
  using platform::RegValue;
  return platform::RegWriteValue(Hive::LocalMachine, key, "DisplayName", RegValue::FromText(kDisplayName)) &&
         platform::RegWriteValue(Hive::LocalMachine, key, "DisplayVersion", RegValue::FromText(u"12.0.40664.0")) &&
         platform::RegWriteValue(Hive::LocalMachine, key, "Publisher", RegValue::FromText(u"Microsoft Corporation")) &&
         platform::RegWriteValue(Hive::LocalMachine, key, "SystemComponent", RegValue::FromDword(0));
}

bool Uninstall(const std::string& key) {
  bool ok = true;
  for (const char* name : {"DisplayName", "DisplayVersion", "Publisher", "SystemComponent"}) {
    platform::RegValue value;
    if (platform::RegReadValue(platform::Hive::LocalMachine, key, name, &value)) {
      ok = platform::RegDeleteValue(platform::Hive::LocalMachine, key, name) && ok;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string key = std::string(kUninstallKey) + kEntryName;
  if (argc > 1 && (std::strcmp(argv[1], "/?") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::puts("Usage: vcredist.exe [/uninstall]\nRecords (or removes) the Visual C++ 2013 runtime (x64) entry.");
    return 0;
  }
  const bool uninstall = argc > 1 && std::strcmp(argv[1], "/uninstall") == 0;
  if (!(uninstall ? Uninstall(key) : Install(key))) {
    std::fprintf(stderr, "vcredist: cannot write the uninstall entry to %s\n",
                 platform::RegistryFile(platform::Hive::LocalMachine).c_str());
    return 1;
  }
  std::printf("vcredist: Visual C++ 2013 runtime (x64) %s\n", uninstall ? "removed" : "installed");
  return 0;
}
