/*
 * Sets up the whole-game repair procedure. Init binds the main window and the stop event, reads
 * the first base from the game section of the config file, fills both backup slots with
 * BackupBasePcob() and sets the local layout. The three setters write base slots 0, 1 and 2.
 */
#include "Procedure/ProcedureGameRepair.h"

#include "platform/profile.h"

void ProcedureGameRepair::Init(platform::WindowHandle mainWindow, const std::string& configPath,
                               platform::Event* stopEvent) {
  BindBase(mainWindow, stopEvent);
  // No default: every start replaces the first base with the one it is given.
  SetUrl(platform::GetProfileString("game", "gameUrl", "", configPath, 260));
  SetBackupUrl(BackupBasePcob());
  SetBackupUrl2(BackupBasePcob());
  // The target "..\\" is the game root, the same folder whose lock the manager takes around each
  // run.
  SetLayout("temp_game\\version", "temp_game\\GameInfo.ini", "temp_game\\game", "..\\");
}

void ProcedureGameRepair::SetUrl(std::string url) {
  SetBaseUrl(0, url);
}
void ProcedureGameRepair::SetBackupUrl(std::string url) {
  SetBaseUrl(1, url);
}
void ProcedureGameRepair::SetBackupUrl2(std::string url) {
  SetBaseUrl(2, url);
}
