/*
 * Sets up the install procedure: base 0 comes from installUrl in the install section of the
 * config, or from the built-in server base when that is empty, and both backups get
 * BackupBasePcob.
 */
#include "Procedure/ProcedureGameInstall.h"

#include "build_config.h"
#include "platform/profile.h"

void ProcedureGameInstall::Init(platform::WindowHandle mainWindow, const std::string& configPath,
                                platform::Event* stopEvent) {
  BindBase(mainWindow, stopEvent);
  std::string base = platform::GetProfileString("install", "installUrl", "", configPath, 260);
  SetUrl(base.empty() ? std::string(QM_UPDATE_SERVER_BASE) : base);
  SetBackupUrl(BackupBasePcob());
  SetBackupUrl2(BackupBasePcob());
}
