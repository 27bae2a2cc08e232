/*
 * Runs the full install as a chain of steps, each returning its own Result code on failure. It
 * fetches the version file and reports that version as both new and current. It then fetches the
 * version's install description into a per-version folder and fetches the packages it lists
 * through FetchPackages. A package failure returns whatever code FetchPackages wrote into failure.
 * Last, RvPatchUser unpacks the packages from that description and folder.
 */
#include "Procedure/ProcedureInstall.h"

#include <cstdio>

#include "Procedure/PackageFetch.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/notifications/Notifications.h"
#include "patch/RvPatchUser.h"

namespace {
const char kSource[] = "Procedure\\ProcedureInstall";

// These rules give FetchPackages the log source, its labels, the Result codes it returns for
// cancel and for each package failure, and the install notifications it sends.
const PackageFetchRules kPackageRules = {
    kSource,
    {110, 118, 148, 157, 194, 206, 210},
    {ProcedureInstall::kCancelled, ProcedureInstall::kCountEntry, ProcedureInstall::kFetchEntry,
     ProcedureInstall::kDownPage},
    {NM_GAME_INSTALL_TOTAL_SIZE, NM_GAME_INSTALL_PACKAGE_COUNT, NM_GAME_INSTALL_DOWNLOAD_BEGIN,
     NM_GAME_INSTALL_DOWNLOADED_SIZE, NM_GAME_INSTALL_PACKAGE_DONE},
};
}  // namespace

int32_t ProcedureInstall::Run() {
  WriteLaunchLog("Start Install Game Page!");
  BeginSignedRun(VersionFileUrls(m_bases));
  MakeDirsForPath(m_strLocalVersionPath, true);
  if (!Fetch(FetchRequest(VersionFileUrls(m_bases), m_strLocalVersionPath))) return kDownVersion;
  std::string version;
  if (!ReadVersionFile(m_strLocalVersionPath, &version)) return kReadVersion;
  NotifyText(NM_VERSION_NEW, version);
  NotifyText(NM_VERSION_CURRENT, version);

  std::string folder = m_strInstallRoot + "\\" + "InstallPage_" + version;
  char name[300];
  // snprintf bounds the name by the 300-byte buffer, so a very long version text is cut short
  // rather than written past it.
  std::snprintf(name, sizeof name, "intallinfo_%s.ini", version.c_str());
  std::string descriptionPath = folder + "\\" + name;
  if (!MakeDirsForPath(descriptionPath, true)) return kCreateDir;
  FetchLabels descriptionLabels(kSource);
  descriptionLabels.roundFailed = 91;
  if (!Fetch(FetchRequest(FolderFileUrls(m_bases, version + "\\" + name), descriptionPath, descriptionLabels))) {
    return kDownIni;
  }

  int32_t failure = 0;
  if (!FetchPackages(kPackageRules, descriptionPath, folder, FolderFileUrls(m_bases, version + "\\"), &failure)) {
    return failure;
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
  // The staging folder is deleted only after a successful unpack. When the engine fails, the
  // folder and its packages stay on disk.
  DeleteDirTree(folder);
  return kDone;
}
