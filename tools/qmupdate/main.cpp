// qmupdate: runs one procedure of the launcher without a window, in the current directory as the
// launcher folder, printing every notification; exits with the procedure's result code.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "Procedure/ProcedureManager.h"
#include "Procedure/ProcedureTexts.h"
#include "common/base/LauncherConfig.h"
#include "common/base/MessageBoxHook.h"
#include "common/notifications/ProcedureResults.h"
#include "common/telemetry/EventReport.h"
#include "platform/codepage.h"
#include "platform/message_window.h"
#include "platform/process.h"
#include "tools/qmupdate/ConsoleEvents.h"
#include "tools/qmupdate/ConsoleWindow.h"

namespace {

const char kUsage[] =
    "usage: qmupdate selfpatch|install|patch|repair [--base URL] [--yes]\n"
    "\n"
    "Runs one update procedure of the launcher in the current directory (the launcher folder;\n"
    "the game root is its parent) and prints its progress.\n"
    "  selfpatch  make the launcher folder equal to the published launcher file list\n"
    "  install    install the game client from the published install packages\n"
    "  patch      bring the installed client to the newest version along the patch steps\n"
    "  repair     make the game root equal to the published game file list\n"
    "  --base URL first server base (default: launcher.ini, then the built-in update server)\n"
    "  --yes      answer every question with OK (otherwise questions are asked here)\n"
    "Events are reported to the event log service as the launcher reports them (the environment\n"
    "variable QM_EVENT_LOG_BASE replaces the built-in service address).\n"
    "Exit status: the procedure's result code (see the launcher's documentation), 64 for usage\n"
    "errors, 65 when the procedure could not be started, 90 when another run (a launcher or\n"
    "qmupdate) is updating the same launcher folder or game root.\n";

int AskOnTerminal(const std::u16string& caption, const std::u16string& text) {
  std::fprintf(stderr, "%s: %s [y/N] ", platform::Utf16ToUtf8(caption).c_str(), platform::Utf16ToUtf8(text).c_str());
  std::string answer;
  if (!std::getline(std::cin, answer)) return 2;
  return (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) ? kBoxConfirm : 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::RecordCommandLine(argc, argv);
  std::string command, base;
  bool yes = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!std::strcmp(argv[i], "--yes")) {
      yes = true;
    } else if (!std::strcmp(argv[i], "--base") && i + 1 < argc) {
      base = platform::Utf8ToCp936(argv[++i]);
    } else if (command.empty() && argv[i][0] != '-') {
      command = argv[i];
    } else {
      std::fprintf(stderr, "qmupdate: unexpected argument '%s'\n%s", argv[i], kUsage);
      return 64;
    }
  }
  if (command.empty()) {
    std::fputs(kUsage, stderr);
    return 64;
  }

  SetMessageBoxHandler([yes](const std::u16string& text, const std::u16string& caption, platform::WindowHandle, int) {
    if (yes) {
      std::fprintf(stderr, "%s: %s -> OK\n", platform::Utf16ToUtf8(caption).c_str(),
                   platform::Utf16ToUtf8(text).c_str());
      return kBoxConfirm;
    }
    return AskOnTerminal(caption, text);
  });

  ConsoleOperation operation = ConsoleOperation::kSelfPatch;
  if (command == "install") operation = ConsoleOperation::kInstall;
  if (command == "patch") operation = ConsoleOperation::kPatch;
  if (command == "repair") operation = ConsoleOperation::kRepair;
  ConsoleEvents events(operation, [](const char* name, const std::u16string& parameter, bool waits) {
    if (waits) {
      ReportEvent(platform::Utf8ToUtf16(name), parameter);
    } else {
      ReportEventAsync(platform::Utf8ToUtf16(name), parameter);
    }
  });
  ConsoleWindow window(stdout);
  window.onNotification = [&events](uint32_t m, platform::WParam w, platform::LParam l) {
    events.OnNotification(m, w, l);
  };
  ProcedureManager manager;
  manager.Init(window.handle());
  bool started = false;
  if (command == "selfpatch") {
    if (!base.empty()) manager.GetProcedure(PROCEDURE_ID_SELF_PATCH)->SetUrl(base);
    started = manager.StartSelfPatch();
  } else if (command == "install") {
    started = manager.StartGameInstall(base.empty() ? ReadInstallUrl() : base);
  } else if (command == "patch") {
    started = manager.StartGamePatch(base.empty() ? ReadUpdateUrl() : base);
  } else if (command == "repair") {
    started = manager.StartGameRepair(base.empty() ? ReadRepaireUrl() : base);
  } else {
    std::fprintf(stderr, "qmupdate: unknown procedure '%s'\n%s", command.c_str(), kUsage);
    return 64;
  }
  if (!started) {
    std::fprintf(stderr, "qmupdate: the procedure was not started\n");
    return 65;
  }
  platform::RunMessageLoopUntil([&] { return !manager.WorkerAlive(); });
  WaitForPendingReports(5000);
  if (manager.LastResult() == kResultFolderBusy) {
    std::fprintf(stderr,
                 "qmupdate: another run (a launcher or qmupdate) is updating this launcher folder or game "
                 "root; nothing was changed, try again when it has ended\n");
  }
  return manager.LastResult();
}
