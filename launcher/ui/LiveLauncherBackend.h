// The launcher's real backend: the telemetry's event reports, the process-wide
// ProcedureManager and the platform's processes and default handler.
#pragma once

#include "launcher/ui/LauncherBackend.h"

class LiveLauncherBackend : public LauncherBackend {
 public:
  void ReportEvent(const char* name, const std::u16string& parameter, EventDelivery delivery) override;
  void InitProcedures(platform::WindowHandle mainWindow) override;
  bool StartSelfPatch() override;
  bool StartGamePatch(const std::string& url) override;
  bool StartGameRepair(const std::string& url) override;
  bool StartGameInstall(const std::string& url) override;
  bool ProcedureBusy() override;
  bool StartProgram(const std::string& commandLine, const std::string& workingDirectory, int* errorCode) override;
  void RunProgramAndWait(const std::string& program, const std::string& workingDirectory, uint32_t timeoutMs) override;
  void OpenPage(const std::string& url) override;
};
