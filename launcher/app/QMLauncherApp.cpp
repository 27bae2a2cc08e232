#include "launcher/app/QMLauncherApp.h"

#include <strings.h>

#include "common/base/LaunchLog.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/process.h"

namespace {

// The starter's retries wait for a local file, not for a server: the running copy of an earlier
// launcher may still hold it for a moment after its process ended. So they pause between tries,
// unlike the immediate download attempts of the procedures.
constexpr int kRetryPauses = 20;
constexpr uint32_t kRetryPauseMs = 100;

// Retries an action, pausing 100 ms after each failure, giving up after 20 pauses.
bool WithRetries(const std::function<bool()>& action, const std::function<void()>& beforeRetry = nullptr) {
  for (int pauses = 0;; ++pauses) {
    if (action()) return true;
    if (pauses == kRetryPauses) return false;
    platform::SleepMs(kRetryPauseMs);
    if (beforeRetry) beforeRetry();
  }
}

}  // namespace

LaunchFlags ParseLaunchFlags(const std::string& commandLine) {
  LaunchFlags flags;
  flags.runbin = commandLine.find("-runbin") != std::string::npos;
  flags.repaire = commandLine.find("-repaire") != std::string::npos;
  return flags;
}

bool CQMLauncherApp::InitInstance() {
  flags_ = ParseLaunchFlags(platform::OwnCommandLine());
  WriteLaunchLog("-----------------------RoRuzavevu start! version: %s, runbin: %d ---------------------",
                 kLauncherVersionText, flags_.runbin ? 1 : 0);

  if (!flags_.runbin) {
    platform::DeleteFile(kRunLogBackupName);
    platform::MoveFile(kRunLogName, kRunLogBackupName, false);
    std::string ownName = platform::BaseName(platform::OwnExecutablePath());
    if (strcasecmp(ownName.c_str(), kLauncherExeName) == 0) return RunStarter();
    platform::SleepMs(kRetryPauseMs);
  }

  if (showMainWindow_) showMainWindow_();
  return false;
}

bool CQMLauncherApp::RunStarter() {
  if (platform::PathExists(kRunningCopyName)) {
    platform::SetReadOnly(kRunningCopyName, false);
    bool deleted = WithRetries([] { return platform::DeleteFile(kRunningCopyName); },
                               [] { platform::SetReadOnly(kRunningCopyName, false); });
    if (!deleted) return false;
  }
  if (!WithRetries([] { return platform::CopyFile(kLauncherExeName, kRunningCopyName, false); })) return false;

  std::string commandLine = std::string(kRunningCopyName) + " -runbin";
  if (flags_.repaire) commandLine += " -repaire";
  platform::StartProcess(commandLine, platform::CurrentDirectory());
  return false;
}
