#include "launcher/ui/LauncherWindowMain.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "common/controls/ShowMessageBox.h"
#include "common/telemetry/EventReport.h"
#include "launcher/ui/CQMLauncherDlg.h"
#include "launcher/ui/LiveLauncherBackend.h"

namespace {
// Reports already on their way when the window closes (the game start's, for example) get this
// long to arrive; the window is gone by then.
constexpr uint32_t kPendingReportWaitMs = 5000;
}  // namespace

void RunLauncherWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // hidden to the tray, the launcher keeps working
  // The procedures' questions (running client, disk space) come as boxes owned by the window's
  // handle, which the window registers.
  InstallMessageBoxHandler();

  LiveLauncherBackend backend;
  CQMLauncherDlg window(backend);
  window.InitDialog();
  window.DoModal();
  // Closing the window ends the launcher at once: a procedure still running is neither asked to
  // stop nor waited for, and no destructor runs under it. Every file the system places is written
  // beside its destination and renamed into place, and the run log is appended a whole line at a
  // time, so ending anywhere leaves no half-written file behind.
  WaitForPendingReports(kPendingReportWaitMs);
  std::fflush(nullptr);
  std::_Exit(0);
}
