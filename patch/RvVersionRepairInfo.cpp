#include "patch/RvVersionRepairInfo.h"

#include <algorithm>

#include "common/base/TextHelpers.h"
#include "patch/IniReader.h"
#include "patch/InfoCrypt.h"
#include "patch/RuntimeText.h"
#include "platform/profile.h"

namespace {

constexpr size_t kVersionBuffer = 260;

// One past the largest n with a key "File<n>" in the section: indexes beyond it have no value.
int FileKeyBound(const IniReader& reader, const std::string& sectionName) {
  for (const IniReader::Section& section : reader.GetSections()) {
    if (section.name != sectionName) continue;
    int highest = -1;
    for (const IniReader::Entry& entry : section.entries) {
      const std::string& key = entry.key;
      if (key.size() < 5 || key.size() > 14 || key.compare(0, 4, "File") != 0) continue;
      std::string digits = key.substr(4);
      if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
      if (digits.size() > 1 && digits[0] == '0') continue;
      long long n = std::stoll(digits);
      if (n <= 0x7FFFFFFF && n > highest) highest = static_cast<int>(n);
    }
    return highest + 1;
  }
  return 0;
}

}  // namespace

bool RvVersionRepairInfo::InputVerRepairInfoFile(const std::string& path) {
  m_strVersion.clear();
  m_files.clear();
  InfoWorkingCopy copy(path);
  if (!copy.Deciphered()) return false;

  IniReader reader;
  reader.Load(copy.Path());  // a failed load leaves missing keys: empty version, no files
  std::string comment;
  reader.GetValue("Version", "Version", m_strVersion, comment);
  int count = 0;
  reader.GetInt("FileList", "FileCount", count);
  // Only present keys can give entries, so looking beyond the last one changes nothing; it
  // keeps a damaged count from costing billions of lookups or a huge reservation.
  count = std::min(count, FileKeyBound(reader, "FileList"));
  if (count <= 0) return true;
  m_files.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    std::string value;
    if (reader.GetValue("FileList", "File" + std::to_string(i), value, comment) != IniReader::kOk) continue;
    std::vector<std::string> pieces;
    if (SplitCommaList(value, pieces) != 5) continue;
    RepairFileInfo file;
    file.m_strPath = pieces[0];
    file.m_strMd5 = pieces[1];
    file.m_strCrc = pieces[2];
    file.m_nSize = runtime_text::Atoi(pieces[3]);
    file.m_nFlag = runtime_text::Atoi(pieces[4]);
    m_files.push_back(std::move(file));
  }
  return true;
}

bool RvVersionRepairInfo::InputVersionOnly(const std::string& path) {
  m_strVersion.clear();
  InfoWorkingCopy copy(path);
  if (!copy.Deciphered()) return false;
  m_strVersion = platform::GetProfileString("Version", "Version", "", copy.Path(), kVersionBuffer);
  return true;
}
