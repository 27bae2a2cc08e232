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

  // What the last InputVerRepairInfoFile found: the text read as a whole, with a [Version]
  // section giving a version and a [FileList] section whose FileCount entries all gave a record.
  // A list that a repair trusts to delete files must be complete; an HTML page, an empty body or
  // a cut-off list is not.
  bool IsComplete() const { return m_bComplete; }

  std::string GetVersion() const { return m_strVersion; }
  const std::vector<RepairFileInfo>& GetFileList() const { return m_files; }

 private:
  std::string m_strVersion;
  std::vector<RepairFileInfo> m_files;
  bool m_bComplete = false;
};
