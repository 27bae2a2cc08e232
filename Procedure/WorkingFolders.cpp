/*
 * Clears the patch engine's working folder. Once an installed list exists one level up, it also
 * deletes every InstallPage_ subfolder of temp_game_install.
 */
#include "Procedure/WorkingFolders.h"

#include <string>
#include <vector>

#include "common/base/FileHelpers.h"
#include "patch/RvPatchUser.h"
#include "platform/files.h"

namespace {
const char kInstallRoot[] = "temp_game_install";
const char kInstalledList[] = "..\\GameInfo.ini";
}  // namespace

void CleanWorkingFolders() {
  RvPatchUser::CleanWorkingFolder();
  // Without ..\GameInfo.ini no game is installed yet, so the install packages stay for a later
  // run.
  if (!platform::IsRegularFile(kInstalledList)) return;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDir(kInstallRoot, &entries)) return;
  for (const platform::DirEntry& entry : entries) {
    if (entry.isDirectory && entry.name.rfind("InstallPage_", 0) == 0) {
      DeleteDirTree(std::string(kInstallRoot) + "\\" + entry.name);
    }
  }
}
