#include "launcher/ui/LauncherWindowMain.h"

#include <QApplication>

#include "Procedure/ProcedurePrompt.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/MessageBoxHook.h"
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
  InstallMessageBoxHandler();
  SetProcedurePrompt([](platform::WindowHandle owner, const std::u16string& caption, const std::u16string& text) {
    return ShowMessageBox(text, caption, owner, 0);
  });

  LiveLauncherBackend backend;
  {
    CQMLauncherDlg window(backend);
    window.InitDialog();
    window.DoModal();
  }
  SetProcedurePrompt(nullptr);
  WaitForPendingReports(kPendingReportWaitMs);
}
