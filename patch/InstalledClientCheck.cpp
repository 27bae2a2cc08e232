/*
 * Compares an installed folder with its file list entry by entry. It stops at the first file whose
 * path, size or CRC-32 differs and logs that file.
 */
#include "patch/InstalledClientCheck.h"

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/PackagePath.h"
#include "patch/RvVersionRepairInfo.h"
#include "patch/checksum/RvChecksum.h"

namespace {
constexpr const char* kSource = "RvPatchUser";
}  // namespace

bool InstalledClientMatchesList(const std::string& folder, const std::string& listPath) {
  RvVersionRepairInfo list;
  if (!list.InputVerRepairInfoFile(listPath) || !list.IsComplete()) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Check Error, %s is not a complete file list", kSource, __LINE__, listPath.c_str());
    return false;
  }
  for (const RepairFileInfo& entry : list.GetFileList()) {
    // Each listed path is joined directly onto folder, so any path that could lead outside the
    // folder is refused before a file is read. Folder must end with its separator; for example,
    // "Game\" plus "data\a.pak".
    if (!IsContainedRelativePath(entry.m_strPath)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Check Error, unsafe path in file list: %s", kSource, __LINE__,
                     entry.m_strPath.c_str());
      return false;
    }
    const std::string path = folder + entry.m_strPath;
    const int32_t size = FileSizeOf(path);
    if (size != entry.m_nSize) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Check Error, size %d, listed %d  Path =%s", kSource, __LINE__, size,
                     entry.m_nSize, path.c_str());
      return false;
    }
    // A zero-size entry whose size already matched needs no CRC read.
    if (size == 0) continue;
    std::string crc;
    if (!RvChecksum_CRC::Instance()->MakeFileHex(path, crc) || crc != entry.m_strCrc) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Check Error, CRC %s, listed %s  Path =%s", kSource, __LINE__, crc.c_str(),
                     entry.m_strCrc.c_str(), path.c_str());
      return false;
    }
  }
  return true;
}
