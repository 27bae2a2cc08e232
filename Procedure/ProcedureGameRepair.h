// Procedures 2 and 4: make the game root equal to the published game file list.
#pragma once

#include "Procedure/ProcedureRepair.h"
#include "common/notifications/ProcedureResults.h"

class ProcedureGameRepair : public ProcedureRepair {
 public:
  explicit ProcedureGameRepair(ProcedureHost* host)
      : ProcedureRepair(host, "\\GameVersion\\version", "\\GameVersion\\Game_") {}
  int32_t GetId() override { return PROCEDURE_ID_GAME_REPAIR; }
  void Init(platform::WindowHandle mainWindow, const std::string& configPath, platform::Event* stopEvent) override;
  void SetUrl(std::string url) override;
  virtual void SetBackupUrl(std::string url);
  virtual void SetBackupUrl2(std::string url);
};
