// The two INI readers: the launcher's own (the game information file's list) and the profile
// reader (patch history, descriptions, configuration). Both get the same text; the lookups use
// the names the programs ask for and a name taken from the input itself.
#include <cstdint>
#include <string>

#include "FuzzSandbox.h"
#include "patch/IniReader.h"
#include "platform/profile_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  sandbox.WriteFile("input.ini", data, size);

  IniReader reader;
  reader.Load("input.ini");
  std::string value, comment;
  int number = 0;
  reader.GetValue("Version", "Version", value, comment);
  reader.GetInt("FileList", "FileCount", number);
  for (const IniReader::Section& section : reader.GetSections()) {
    for (const IniReader::Entry& entry : section.entries) reader.GetValue(section.name, entry.key, value, comment);
  }

  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::ProfileSnapshot profile;
  profile.LoadText(text);
  profile.GetString("PatchHistory", "VersionNow", "", 260);
  profile.GetInt("PatchHistory", "PatchNum", 0);
  profile.GetString("Packages", "Package0", "", 1);
  profile.HighestIndexedKey("Packages", "Package");
  profile.HighestIndexedKey("FileList", "File");
  // A section and key named by the input's own first line reach the names the input holds.
  const std::string firstLine = text.substr(0, text.find('\n'));
  const size_t equals = firstLine.find('=');
  if (equals != std::string::npos) {
    profile.GetString(firstLine.substr(0, equals), firstLine.substr(equals + 1), "x", 8);
  }
  sandbox.CheckContained({"input.ini"});
  return 0;
}
