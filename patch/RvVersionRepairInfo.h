// The game information file "GameInfo.ini": the client version and the list of client files
// with their checksums. Read through the working copy, so the file itself stays enciphered.
#pragma once

#include <string>
#include <vector>

#include "patch/PatchRecords.h"

class RvVersionRepairInfo {
 public:
  RvVersionRepairInfo() = default;
  virtual ~RvVersionRepairInfo() = default;

  // Version and file list; false when the working copy cannot be deciphered.
  bool InputVerRepairInfoFile(const std::string& path);
  // Only the version (through the profile functions, so the section name's case does not matter).
  bool InputVersionOnly(const std::string& path);

  std::string GetVersion() const { return m_strVersion; }
  const std::vector<RepairFileInfo>& GetFileList() const { return m_files; }

 private:
  std::string m_strVersion;
  std::vector<RepairFileInfo> m_files;
};
