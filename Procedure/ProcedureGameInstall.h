// Procedure 5: installs the game client from the published install packages.
#pragma once

#include "Procedure/ProcedureInstall.h"
#include "common/notifications/ProcedureResults.h"

// Keeps three bases: slot 0 is the main one and slots 1 and 2 are the backups.
class ProcedureGameInstall : public ProcedureInstall {
 public:
  using ProcedureInstall::ProcedureInstall;
  int32_t GetId() override { return PROCEDURE_ID_GAME_INSTALL; }
  void Init(platform::WindowHandle mainWindow, const std::string& configPath, platform::Event* stopEvent) override;
  // SetUrl, SetBackupUrl and SetBackupUrl2 fill slots 0, 1 and 2 through the inherited SetBaseUrl;
  // Init calls them in that order.
  void SetUrl(std::string url) override { SetBaseUrl(0, url); }
  virtual void SetBackupUrl(std::string url) { SetBaseUrl(1, url); }
  virtual void SetBackupUrl2(std::string url) { SetBaseUrl(2, url); }
};
