#include "patch/RvVersionRepairInfo.h"

#include <algorithm>
#include <vector>

#include "common/base/TextHelpers.h"
#include "patch/InfoCrypt.h"
#include "patch/IniReader.h"
#include "patch/RuntimeText.h"
#include "platform/profile.h"

namespace {

constexpr size_t kVersionBuffer = 260;

// The n below count for which the section holds a key "File<n>" (n in decimal as the lookups
// write it), in increasing order. Only these indexes can give entries, so reading them alone
// gives the same list as looking up every index below the count, and a damaged count (or one
// key "File1999999999") costs neither billions of lookups nor a huge reservation.
std::vector<int> PresentFileIndexes(const IniReader& reader, const std::string& sectionName, int count) {
  std::vector<int> indexes;
  for (const IniReader::Section& section : reader.GetSections()) {
    if (section.name != sectionName) continue;
    for (const IniReader::Entry& entry : section.entries) {
      const std::string& key = entry.key;
      if (key.size() < 5 || key.size() > 14 || key.compare(0, 4, "File") != 0) continue;
      std::string digits = key.substr(4);
      if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
      if (digits.size() > 1 && digits[0] == '0') continue;
      long long n = std::stoll(digits);
      if (n < count) indexes.push_back(static_cast<int>(n));
    }
    break;
  }
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  return indexes;
}

}  // namespace

bool RvVersionRepairInfo::InputVerRepairInfoFile(const std::string& path) {
  m_strVersion.clear();
  m_files.clear();
  m_bComplete = false;
  InfoWorkingCopy copy(path);
  if (!copy.Deciphered()) return false;

  IniReader reader;
  const int loaded = reader.Load(copy.Path());  // a failed load leaves missing keys: empty version, no files
  std::string comment;
  const int versionFound = reader.GetValue("Version", "Version", m_strVersion, comment);
  int count = 0;
  const int countFound = reader.GetInt("FileList", "FileCount", count);
  const bool wellFormed = loaded == IniReader::kOk && versionFound == IniReader::kOk && !m_strVersion.empty() &&
                          countFound == IniReader::kOk && count >= 0;
  if (count <= 0) {
    m_bComplete = wellFormed;
    return true;
  }
  const std::vector<int> indexes = PresentFileIndexes(reader, "FileList", count);
  m_files.reserve(indexes.size() + 1);
  for (int i : indexes) {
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
  m_bComplete = wellFormed && m_files.size() == static_cast<size_t>(count);
  return true;
}

bool RvVersionRepairInfo::InputVersionOnly(const std::string& path) {
  m_strVersion.clear();
  InfoWorkingCopy copy(path);
  if (!copy.Deciphered()) return false;
  m_strVersion = platform::GetProfileString("Version", "Version", "", copy.Path(), kVersionBuffer);
  return true;
}
