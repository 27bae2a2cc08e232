#include "Procedure/ClientCloser.h"

#include <cerrno>

#include "Procedure/ProcedureTexts.h"
#include "common/base/LaunchLog.h"
#include "common/base/MessageBoxHook.h"
#include "common/base/ProcessHelpers.h"
#include "platform/process.h"

bool CloseRunningClient(platform::WindowHandle owner, const char* source, int terminateFailLine) {
  // Only the client of this game root holds the files about to change; a copy of the game
  // installed elsewhere is left running.
  platform::ProcessId client = OpenProcessByName("Gearhollow.exe", "..\\");
  if (!client) return true;
  if (ShowMessageBox(kCloseClientQuestion, kPromptCaption, owner) != kBoxConfirm) return false;
  if (!platform::TerminateProcess(client)) {
    WriteLaunchLog("FILE=%s,LINE=%d ,TerminateProcess Error,  errorcode =%d  ", source, terminateFailLine, errno);
    return false;
  }
  return true;
}
