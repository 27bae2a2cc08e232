// qmupdate: runs one procedure of the launcher without a window, in the current directory as the
// launcher folder. Quiet by default (a progress line and a last line in words); -v adds the run
// log, --json prints one JSON object per event. Exits 0 on success and with one status per kind
// of failure (ExitStatus.h); --result-code exits with the procedure's result code instead.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "Procedure/ProcedureGameInstall.h"
#include "Procedure/ProcedureGamePatch.h"
#include "Procedure/ProcedureGameRepair.h"
#include "Procedure/ProcedureManager.h"
#include "Procedure/ProcedureSelfPatch.h"
#include "Procedure/ProcedureTexts.h"
#include "common/base/LaunchLog.h"
#include "common/base/LauncherConfig.h"
#include "common/base/MessageBoxHook.h"
#include "common/notifications/ProcedureResults.h"
#include "common/telemetry/EventReport.h"
#include "platform/codepage.h"
#include "platform/disk.h"
#include "platform/folders.h"
#include "platform/interrupt.h"
#include "platform/message_window.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "tools/qmupdate/ConsoleEvents.h"
#include "tools/qmupdate/ConsoleView.h"
#include "tools/qmupdate/ConsoleWindow.h"
#include "tools/qmupdate/ExitStatus.h"

namespace {

const char kUsageHead[] =
    "usage: qmupdate selfpatch|install|patch|repair [--base URL] [--backup-base URL] [--yes] [-v] [--json]\n"
    "                [--result-code]\n"
    "\n"
    "Runs one update procedure of the launcher in the current directory (the launcher folder;\n"
    "the game root is its parent), shows its progress and says the outcome in words.\n"
    "  selfpatch      make the launcher folder equal to the published launcher file list\n"
    "  install        install the game client from the published install packages\n"
    "  patch          bring the installed client to the newest version along the patch steps\n"
    "  repair         make the game root equal to the published game file list\n"
    "  --base URL     first server base (default: launcher.ini, then the built-in update server)\n"
    "  --backup-base URL  the base tried when the first fails (default: the built-in backup server)\n"
    "  --yes          answer every question with yes (otherwise questions are asked here)\n"
    "  -v, --verbose  show the run log lines (Launch.log) as well\n"
    "  --json         print one JSON object per event instead of lines (for tools and CI)\n"
    "  --result-code  exit with the procedure's result code instead of the status below\n"
    "Ctrl-C stops at once while downloading (what is downloaded is kept for the next run) and\n"
    "after the step being applied otherwise; a second Ctrl-C stops at once.\n"
    "Events are reported to the event log service as the launcher reports them (the environment\n"
    "variable QM_EVENT_LOG_BASE replaces the built-in service address).\n"
    "\n"
    "Exit status (in brackets the procedure result codes that give it):\n";

// Shared by main, the interrupt watcher thread and the run-log echo, so it is atomic. It points at
// the view on main's stack only while that view exists and is reset to null before each return
// that follows its creation. While it is null, a Ctrl-C exits at once with the interrupted status.
std::atomic<qmupdate::ConsoleView*> g_view{nullptr};

void PrintUsage(FILE* out) {
  // The usage head ends on the heading of the exit status table, so the table must be printed
  // straight after it.
  std::fputs(kUsageHead, out);
  std::fputs(qmupdate::ExitStatusTable().c_str(), out);
}

int UsageError(const std::string& message) {
  // Writes to stderr and returns the usage status, so main can return the call's value directly.
  std::fprintf(stderr, "qmupdate: %s\nRun 'qmupdate --help' for usage.\n", message.c_str());
  return qmupdate::kStatusUsage;
}

// The match is exact and case-sensitive, so "Patch" fails. On failure *command is left untouched
// and false is returned.
bool CommandOf(const std::string& name, qmupdate::Command* command) {
  const struct {
    const char* name;
    qmupdate::Command command;
  } kCommands[] = {{"selfpatch", qmupdate::Command::kSelfPatch},
                   {"install", qmupdate::Command::kInstall},
                   {"patch", qmupdate::Command::kPatch},
                   {"repair", qmupdate::Command::kRepair}};
  for (const auto& c : kCommands) {
    if (name == c.name) {
      *command = c.command;
      return true;
    }
  }
  return false;
}

// kSelfPatch breaks out to the final return, so any value not listed in the switch also maps to
// ConsoleOperation::kSelfPatch.
ConsoleOperation OperationOf(qmupdate::Command command) {
  switch (command) {
    case qmupdate::Command::kInstall:
      return ConsoleOperation::kInstall;
    case qmupdate::Command::kPatch:
      return ConsoleOperation::kPatch;
    case qmupdate::Command::kRepair:
      return ConsoleOperation::kRepair;
    case qmupdate::Command::kSelfPatch:
      break;
  }
  return ConsoleOperation::kSelfPatch;
}

// The second and third base of the procedure (Init set both to the built-in backup server).
void SetBackupBase(ProcedureManager* manager, qmupdate::Command command, const std::string& base) {
  // The same URL goes to both the second and the third base.
  auto set = [&base](auto* procedure) {
    procedure->SetBackupUrl(base);
    procedure->SetBackupUrl2(base);
  };
  // The setters belong to each procedure type, so the pointer from GetProcedure is cast to the
  // type that matches the procedure id before the generic lambda is called.
  switch (command) {
    case qmupdate::Command::kSelfPatch:
      set(static_cast<ProcedureSelfPatch*>(manager->GetProcedure(PROCEDURE_ID_SELF_PATCH)));
      break;
    case qmupdate::Command::kInstall:
      set(static_cast<ProcedureGameInstall*>(manager->GetProcedure(PROCEDURE_ID_GAME_INSTALL)));
      break;
    case qmupdate::Command::kPatch:
      set(static_cast<ProcedureGamePatch*>(manager->GetProcedure(PROCEDURE_ID_GAME_PATCH)));
      break;
    case qmupdate::Command::kRepair:
      set(static_cast<ProcedureGameRepair*>(manager->GetProcedure(PROCEDURE_ID_GAME_REPAIR)));
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // First, before any thread starts: Ctrl-C then reaches the watcher thread only.
  platform::WatchInterrupts([](int) {
    // The view ends the process itself, at once or once the step being applied has ended.
    if (qmupdate::ConsoleView* view = g_view.load()) {
      view->Interrupt();
    } else {
      std::_Exit(qmupdate::kStatusInterrupted);
    }
  });
  platform::RecordCommandLine(argc, argv);
  std::string commandName, base, backupBase;
  bool yes = false, resultCode = false;
  qmupdate::ViewOptions options;
  // Arguments are read left to right, and options may stand before or after the procedure name, as
  // in "qmupdate --json repair -v". --help returns at once unless an earlier argument has already
  // been rejected.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return qmupdate::kStatusOk;
    } else if (arg == "--yes") {
      yes = true;
    } else if (arg == "-v" || arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--result-code") {
      resultCode = true;
    } else if (arg == "--base") {
      if (i + 1 >= argc) return UsageError("--base needs a URL");
      // URLs are kept in code page 936, the same narrow encoding that CurrentDirectory is
      // converted from in the disk-space query below.
      base = platform::Utf8ToCp936(argv[++i]);
    } else if (arg == "--backup-base") {
      if (i + 1 >= argc) return UsageError("--backup-base needs a URL");
      backupBase = platform::Utf8ToCp936(argv[++i]);
    } else if (commandName.empty() && arg[0] != '-') {
      commandName = arg;
    } else {
      return UsageError("unexpected argument '" + arg + "'");
    }
  }
  if (commandName.empty()) return UsageError("which procedure? selfpatch, install, patch or repair");
  // CommandOf writes straight into options.command, so the view is built with the chosen
  // procedure.
  if (!CommandOf(commandName, &options.command)) return UsageError("unknown procedure '" + commandName + "'");
  options.commandName = commandName;
  // The live progress line is used only for non-JSON output to a terminal, so redirected output
  // gets plain lines.
  options.live = !options.json && platform::IsTerminal(stdout);
  options.columns = platform::TerminalColumns(stdout);

  qmupdate::ConsoleView view(stdout, options);
  g_view = &view;
  // The echo reaches the view through g_view rather than a capture, so it does nothing once g_view
  // is reset and before it is cleared.
  SetLaunchLogEcho([](const char* line) {
    if (qmupdate::ConsoleView* v = g_view.load()) v->OnRunLogLine(line);
  });
  // Every message box the procedures would show becomes a question on the console, and --yes is
  // passed on to the view. kBoxConfirm is returned only when the view confirms.
  SetMessageBoxHandler([&view, yes](const std::u16string& text, const std::u16string&, platform::WindowHandle, int) {
    return view.OnQuestion(text, yes) ? kBoxConfirm : 2;
  });

  // Events that must wait are reported synchronously and the rest asynchronously. Asynchronous
  // reports are waited for after the message loop ends.
  ConsoleEvents events(OperationOf(options.command), [](const char* name, const std::u16string& parameter, bool waits) {
    if (waits) {
      ReportEvent(platform::Utf8ToUtf16(name), parameter);
    } else {
      ReportEventAsync(platform::Utf8ToUtf16(name), parameter);
    }
  });
  // Each notification sent to the window goes first to the view and then to the event reporter.
  ConsoleWindow window([&](uint32_t m, platform::WParam w, platform::LParam l) {
    view.OnNotification(m, w, l);
    events.OnNotification(m, w, l);
  });
  ProcedureManager manager;
  // The manager is given the window handle, so its notifications reach the lambda above.
  manager.Init(window.handle());
  // On failure the query returns false and leaves *available unchanged. On success the view is
  // also told the free space, labelled with the current directory in UTF-8 rather than with the
  // queried path.
  manager.SetDiskSpaceQuery([&view](const std::string& path, uint64_t* available) {
    platform::DiskSpace space;
    if (!platform::GetDiskSpace(path, &space)) return false;
    *available = space.availableToCaller;
    view.OnDiskSpace(platform::Cp936ToUtf8(platform::CurrentDirectory()), space.availableToCaller);
    return true;
  });
  // Without --backup-base, the backup bases that Init set stay in place.
  if (!backupBase.empty()) SetBackupBase(&manager, options.command, backupBase);
  bool started = false;
  switch (options.command) {
    case qmupdate::Command::kSelfPatch:
      // Self patch takes its base through SetUrl before it starts. The other procedures take
      // theirs as the Start argument, falling back to the URL from the matching Read function.
      if (!base.empty()) manager.GetProcedure(PROCEDURE_ID_SELF_PATCH)->SetUrl(base);
      started = manager.StartSelfPatch();
      break;
    case qmupdate::Command::kInstall:
      started = manager.StartGameInstall(base.empty() ? ReadInstallUrl() : base);
      break;
    case qmupdate::Command::kPatch:
      started = manager.StartGamePatch(base.empty() ? ReadUpdateUrl() : base);
      break;
    case qmupdate::Command::kRepair:
      started = manager.StartGameRepair(base.empty() ? ReadRepaireUrl() : base);
      break;
  }
  // When the start fails no message loop runs; g_view and the echo are cleared before the view
  // goes out of scope.
  if (!started) {
    view.NotStarted();
    g_view = nullptr;
    SetLaunchLogEcho(nullptr);
    return qmupdate::kStatusNotStarted;
  }
  // The loop runs on the main thread until the worker ends, so the window's notifications are
  // dispatched to the view and the events here.
  platform::RunMessageLoopUntil([&] { return !manager.WorkerAlive(); });
  // Pending asynchronous reports are given a bounded wait of 5000 before the result is read.
  WaitForPendingReports(5000);
  const int result = manager.LastResult();
  const int status = view.Finish(result);
  g_view = nullptr;
  SetLaunchLogEcho(nullptr);
  // With --result-code the raw procedure result becomes the exit code; otherwise it is the status
  // that Finish derived from that result.
  return resultCode ? result : status;
}
