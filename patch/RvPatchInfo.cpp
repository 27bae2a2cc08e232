#include "patch/RvPatchInfo.h"

#include "common/base/LaunchLog.h"
#include "patch/InfoCrypt.h"
#include "patch/RuntimeText.h"
#include "platform/profile_snapshot.h"

namespace {

constexpr size_t kValueBuffer = 520;

// Field i of a comma list, or empty when the list is shorter.
std::string Field(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? fields[i] : "";
}

// Indexes 0 .. count-1 are read, but never beyond the last key the section really holds: a
// count far larger than the description (a damaged or hostile file) would otherwise make
// millions of empty records. The trailing indexes dropped had no key and would be empty.
// A missing key below that bound makes an empty record; a section whose keys leave more of
// those than real ones (say one key "Package300000000") is damaged: -1, and the caller reads
// the whole description as empty instead of making the empty records.
int BoundedCount(const platform::ProfileSnapshot& ini, int count, const std::string& section, const std::string& prefix,
                 const std::string& path) {
  if (count <= 0) return 0;
  int keys = 0;
  const long long bound = static_cast<long long>(ini.HighestIndexedKey(section, prefix, &keys)) + 1;
  if (count > bound) {
    WriteLaunchLog("RvPatchInfo: %s gives %d %s entries in [%s] but holds keys up to index %lld only", path.c_str(),
                   count, prefix.c_str(), section.c_str(), bound - 1);
  }
  const long long used = count < bound ? count : bound;
  if (used > 2LL * keys) {
    WriteLaunchLog("RvPatchInfo: %s is damaged: %lld %s entries in [%s] but only %d of their keys", path.c_str(), used,
                   prefix.c_str(), section.c_str(), keys);
    return -1;
  }
  return static_cast<int>(used);
}

PatchPackageInfo ParsePackage(const std::string& value) {
  std::vector<std::string> f = runtime_text::SplitTokens(value, ',');
  PatchPackageInfo package;
  package.m_strName = Field(f, 0);
  package.m_nFileCount = runtime_text::Atoi(Field(f, 1));
  package.m_nSize = runtime_text::Atoi(Field(f, 2));
  package.m_strMd5 = Field(f, 3);
  return package;
}

PatchFileInfo ParseFile(const std::string& value) {
  std::vector<std::string> f = runtime_text::SplitTokens(value, ',');
  PatchFileInfo file;
  file.m_strPath = Field(f, 0);
  file.m_nKind = runtime_text::Atoi(Field(f, 1));
  file.m_nNumber = runtime_text::Atoi(Field(f, 2));
  file.m_md5Check = Field(f, 3);
  file.m_md5Source = Field(f, 4);
  return file;
}

}  // namespace

int RvPatchInfo::ReadAsEmpty() {
  m_strVersionOld.clear();
  m_strVersionNew.clear();
  m_packages.clear();
  return 0;
}

int RvPatchInfo::InputPatchInfoFile(const std::string& path) {
  return Input(path, true);
}

int RvPatchInfo::InputPackageInfoFile(const std::string& path) {
  return Input(path, false);
}

int RvPatchInfo::Input(const std::string& path, bool withFiles) {
  if (path.empty()) return -1;
  m_strVersionOld.clear();
  m_strVersionNew.clear();
  m_packages.clear();

  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  if (!UnCyptInfoFile(key, path)) return 0;

  platform::ProfileSnapshot ini;
  ini.Load(path);  // a file that cannot be read gives the defaults, as the profile functions do
  m_strVersionOld = ini.GetString("PatchVersion", "VersionOld", "", kValueBuffer);
  m_strVersionNew = ini.GetString("PatchVersion", "VersionNew", "", kValueBuffer);

  int packageCount = BoundedCount(ini, ini.GetInt("Packages", "PackageNum", 0), "Packages", "Package", path);
  if (packageCount < 0) return ReadAsEmpty();
  for (int i = 0; i < packageCount; ++i) {
    m_packages.push_back(ParsePackage(ini.GetString("Packages", "Package" + std::to_string(i), "", kValueBuffer)));
  }
  if (!withFiles) return 0;

  for (size_t j = 0; j < m_packages.size(); ++j) {
    PatchPackageInfo& package = m_packages[j];
    const std::string section = "Package" + std::to_string(j);
    int fileCount = BoundedCount(ini, package.m_nFileCount, section, "File", path);
    if (fileCount < 0) return ReadAsEmpty();
    for (int k = 0; k < fileCount; ++k) {
      package.m_files.push_back(ParseFile(ini.GetString(section, "File" + std::to_string(k), "", kValueBuffer)));
    }
  }
  return 0;
}
