#include "launcher/ui/LauncherWindowMain.h"

#include <QApplication>

#include "common/controls/Bitmaps.h"
#include "common/controls/ShowMessageBox.h"
#include "common/telemetry/EventReport.h"
#include "launcher/ui/CQMLauncherDlg.h"
#include "launcher/ui/LiveLauncherBackend.h"

namespace {
// Reports still on their way when the window closes (the game start's, for example) get this
// long to finish.
constexpr uint32_t kPendingReportWaitMs = 5000;
}  // namespace

void RunLauncherWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // hidden to the tray, the launcher keeps working
  SelectBitmapSet(BitmapSet::Launcher);
  // The procedures' questions (running client, disk space) come as boxes owned by the window's
  // handle, which the window registers.
  InstallMessageBoxHandler();

  LiveLauncherBackend backend;
  {
    CQMLauncherDlg window(backend);
    window.InitDialog();
    window.DoModal();
  }
  WaitForPendingReports(kPendingReportWaitMs);
}
