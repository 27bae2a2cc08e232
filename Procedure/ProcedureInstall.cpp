#include "Procedure/ProcedureInstall.h"

#include <cstdio>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/notifications/Notifications.h"
#include "Procedure/PackageList.h"
#include "patch/PackagePath.h"
#include "patch/RvPatchUser.h"

namespace {
const char kSource[] = "Procedure\\ProcedureInstall";
}  // namespace

int32_t ProcedureInstall::Run() {
  WriteLaunchLog("Start Install Game Page!");
  MakeDirsForPath(m_strLocalVersionPath, true);
  if (!DownloadFromAny(VersionFileUrls(m_bases), m_strLocalVersionPath)) return kDownVersion;
  std::string version;
  if (!ReadVersionFile(m_strLocalVersionPath, &version)) return kReadVersion;
  NotifyText(NM_VERSION_NEW, version);
  NotifyText(NM_VERSION_CURRENT, version);

  std::string folder = m_strInstallRoot + "\\" + "InstallPage_" + version;
  char name[300];
  std::snprintf(name, sizeof name, "intallinfo_%s.ini", version.c_str());
  std::string descriptionPath = folder + "\\" + name;
  if (!MakeDirsForPath(descriptionPath, true)) return kCreateDir;
  if (!DownloadFromAny(FolderFileUrls(m_bases, version + "\\" + name), descriptionPath)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,DownloadFile", kSource, 91);
    return kDownIni;
  }

  int count = ReadPackageCount(descriptionPath);
  double total = 0;
  int bad = 0;
  switch (SumPackageSizes(descriptionPath, count, &total, &bad)) {
    case PackageEntryStatus::kAbsent:
      WriteLaunchLog("FILE=%s,LINE=%d ,GetPrivateProfileString", kSource, 110);
      return kCountEntry;
    case PackageEntryStatus::kTooFewFields:
      WriteLaunchLog("FILE=%s,LINE=%d ,vTemp.size()", kSource, 118);
      return kCountEntry;
    case PackageEntryStatus::kOk:
      break;
  }
  NotifyBytes(NM_GAME_INSTALL_TOTAL_SIZE, total);
  Notify(NM_GAME_INSTALL_PACKAGE_COUNT, 0, count);
  double done = 0;
  for (int j = 0; j < count; ++j) {
    int32_t result = FetchPackage(j, version, folder, descriptionPath, &done);
    if (result >= 0) return result;
  }

  // From here on the worker transfers nothing: the window may start the next procedure from the
  // engine's last notification.
  m_pHost->WorkerFinishing();
  RvPatchUser engine(m_hMainWnd);
  engine.SetPackageInfo(descriptionPath, folder);
  int result = engine.InstallGamePage();
  WriteLaunchLog("PatchUser return: %d", result);
  if (result != 0) {
    WriteLaunchLog("FILE=%s,LINE=%d ,ret != CP_USER_SUCCESS", kSource, 232);
    return kUnzipPage;
  }
  DeleteDirTree(folder);
  return kDone;
}

// -1 when the package is in place; otherwise the run's result.
int32_t ProcedureInstall::FetchPackage(int index, const std::string& version, const std::string& folder,
                                       const std::string& descriptionPath, double* done) {
  if (StopRequested()) return kCancelled;
  PackageEntry entry;
  PackageEntryStatus status = ReadPackageEntry(descriptionPath, index, &entry);
  if (status == PackageEntryStatus::kAbsent) {
    WriteLaunchLog("FILE=%s,LINE=%d ,GetPrivateProfileString", kSource, 148);
    return kFetchEntry;
  }
  if (status == PackageEntryStatus::kTooFewFields) {
    WriteLaunchLog("FILE=%s,LINE=%d ,vTemp.size()", kSource, 157);
    return kFetchEntry;
  }
  // A package name is a file name inside the install folder, never a path out of it.
  if (!IsContainedRelativePath(entry.name)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,unsafe package name %s", kSource, __LINE__, entry.name.c_str());
    return kFetchEntry;
  }
  std::string localPath = folder + "\\" + entry.name;
  if (!HasMd5(localPath, entry.md5)) {
    // Sent also without a window: the send then has no receiver.
    Notify(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
    if (!DownloadVerified(FolderFileUrls(m_bases, version + "\\" + entry.name), localPath, entry.md5, kSource, 194, 206)) {
      WriteLaunchLog("FILE =%s, Line =%d,PRO_GAME_PATCH_DOWNLOAD_ERROR  ", kSource, 210);
      return kDownPage;
    }
  }
  *done += entry.size;
  NotifyBytes(NM_GAME_INSTALL_DOWNLOADED_SIZE, *done);
  Notify(NM_GAME_INSTALL_PACKAGE_DONE, 0, index + 1);
  return -1;
}
