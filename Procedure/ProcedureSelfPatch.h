// Procedure 1: keeps the launcher folder equal to the published launcher file list.
#pragma once

#include "Procedure/ProcedureRepair.h"
#include "common/notifications/ProcedureResults.h"

// A repair run whose version file and folder sit under LauncherVersion on each base. SetUrl,
// SetBackupUrl and SetBackupUrl2 fill bases 0, 1 and 2, in that order.
class ProcedureSelfPatch : public ProcedureRepair {
 public:
  explicit ProcedureSelfPatch(ProcedureHost* host)
      : ProcedureRepair(host, "\\LauncherVersion\\version", "\\LauncherVersion\\Launcher_") {}
  int32_t GetId() override { return PROCEDURE_ID_SELF_PATCH; }
  void Init(platform::WindowHandle mainWindow, const std::string& configPath, platform::Event* stopEvent) override;
  void SetUrl(std::string url) override;
  virtual void SetBackupUrl(std::string url);
  virtual void SetBackupUrl2(std::string url);
};
