/*
 * Configures the launcher's self-patch run. It binds the window and stop event, then sets the
 * three bases and the local layout that the repair run works from.
 */
#include "Procedure/ProcedureSelfPatch.h"

#include "build_config.h"
#include "platform/profile.h"

void ProcedureSelfPatch::Init(platform::WindowHandle mainWindow, const std::string& configPath,
                              platform::Event* stopEvent) {
  BindBase(mainWindow, stopEvent);
  std::string base = platform::GetProfileString("launcher", "launcherUrl", "", configPath, 260);
  // An empty or absent launcherUrl in the config falls back to the built-in update server.
  SetUrl(base.empty() ? std::string(QM_UPDATE_SERVER_BASE) : base);
  SetBackupUrl(BackupBasePcob());
  SetBackupUrl2(BackupBasePcob());
  SetLayout("temp_launcher\\version", "temp_launcher\\GameInfo.ini", "temp_launcher\\launcher", ".\\");
}

void ProcedureSelfPatch::SetUrl(std::string url) {
  SetBaseUrl(0, url);
}
void ProcedureSelfPatch::SetBackupUrl(std::string url) {
  SetBaseUrl(1, url);
}
void ProcedureSelfPatch::SetBackupUrl2(std::string url) {
  SetBaseUrl(2, url);
}
