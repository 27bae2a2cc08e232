/*
 * Implements the backend by forwarding to the telemetry's report functions, the process-wide
 * ProcedureManager singleton and the platform's process and shell helpers. InitProcedures has to
 * run before any Start call, since it gives the manager the window that receives its notifications
 * and turns on repair batching.
 */
#include "launcher/ui/LiveLauncherBackend.h"

#include <cerrno>

#include "Procedure/ProcedureManager.h"
#include "common/telemetry/EventReport.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/shell.h"

void LiveLauncherBackend::ReportEvent(const char* name, const std::u16string& parameter, EventDelivery delivery) {
  // Names arrive as UTF-8 C strings and are widened for the report functions; Async goes to
  // ReportEventAsync, and any other value waits in ReportEvent.
  std::u16string wideName = platform::Utf8ToUtf16(name);
  if (delivery == EventDelivery::Async) {
    ::ReportEventAsync(wideName, parameter);
  } else {
    ::ReportEvent(wideName, parameter);
  }
}

void LiveLauncherBackend::InitProcedures(platform::WindowHandle mainWindow) {
  ProcedureManager::Instance().Init(mainWindow);
  // The window replays batches of intact files one by one (ProgressDisplay).
  ProcedureManager::Instance().SetRepairBatching(true);
}

bool LiveLauncherBackend::StartSelfPatch() {
  return ProcedureManager::Instance().StartSelfPatch();
}

bool LiveLauncherBackend::StartGamePatch(const std::string& url) {
  return ProcedureManager::Instance().StartGamePatch(url);
}

bool LiveLauncherBackend::StartGameRepair(const std::string& url) {
  return ProcedureManager::Instance().StartGameRepair(url);
}

bool LiveLauncherBackend::StartGameInstall(const std::string& url) {
  return ProcedureManager::Instance().StartGameInstall(url);
}

bool LiveLauncherBackend::ProcedureBusy() {
  return ProcedureManager::Instance().WorkerBusy();
}

bool LiveLauncherBackend::StartProgram(const std::string& commandLine, const std::string& workingDirectory,
                                       int* errorCode) {
  // Cleared first so a failure reports the error of this start, not an older one; if StartProcess
  // fails without setting errno, errorCode receives 0.
  errno = 0;
  if (platform::StartProcess(commandLine, workingDirectory)) return true;
  if (errorCode) *errorCode = errno;
  return false;
}

void LiveLauncherBackend::RunProgramAndWait(const std::string& program, const std::string& workingDirectory,
                                            uint32_t timeoutMs) {
  platform::ProcessId pid = 0;
  // A missing or unstartable installer ends the wait at once.
  if (!platform::StartProcess(program, workingDirectory, &pid)) return;
  int exitCode = 0;
  platform::WaitProcess(pid, static_cast<int>(timeoutMs), &exitCode);
}

void LiveLauncherBackend::OpenPage(const std::string& url) {
  platform::OpenWithDefaultHandler(url);
}
