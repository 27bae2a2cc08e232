// What the launcher's window logic asks of the rest of the system: event reports, the
// procedure manager, and starting programs and pages. The live backend goes to the telemetry,
// the process-wide ProcedureManager and the platform; tests record the calls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_window.h"

enum class EventDelivery {
  Wait,   // on the calling thread, which waits for the report (ReportEvent)
  Async,  // on a new thread (ReportEventAsync)
};

class LauncherBackend {
 public:
  virtual ~LauncherBackend() = default;

  virtual void ReportEvent(const char* name, const std::u16string& parameter, EventDelivery delivery) = 0;

  virtual void InitProcedures(platform::WindowHandle mainWindow) = 0;
  virtual bool StartSelfPatch() = 0;
  virtual bool StartGamePatch(const std::string& url) = 0;
  virtual bool StartGameRepair(const std::string& url) = 0;
  virtual bool StartGameInstall(const std::string& url) = 0;
  // True while a procedure's worker still works (outside its final notification).
  virtual bool ProcedureBusy() = 0;

  // Starts a program from a command line (code page 936) in a working directory; on failure
  // errorCode receives the system's error number.
  virtual bool StartProgram(const std::string& commandLine, const std::string& workingDirectory, int* errorCode) = 0;
  // Runs a program hidden from the working directory and waits for it at most timeoutMs.
  virtual void RunProgramAndWait(const std::string& program, const std::string& workingDirectory,
                                 uint32_t timeoutMs) = 0;
  virtual void OpenPage(const std::string& url) = 0;
};
