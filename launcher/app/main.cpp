// QMLauncher.exe: the starter run, or the window process started as "VIVadaru.vuv -runbin".
#include "common/base/LaunchLog.h"
#include "launcher/app/QMLauncherApp.h"
#include "platform/process.h"
#ifdef QM_WITH_LAUNCHER_WINDOW
#include "launcher/ui/LauncherWindowMain.h"
#endif

int main(int argc, char** argv) {
  platform::RecordCommandLine(argc, argv);
#ifdef QM_WITH_LAUNCHER_WINDOW
  CQMLauncherApp app([argc, argv] { RunLauncherWindow(argc, argv); });
#else
  // A build without the user interface: the window process records how it was started and ends.
  CQMLauncherApp app(
      [] { WriteLaunchLog("main window not built in; command line: %s", platform::OwnCommandLine().c_str()); });
#endif
  app.InitInstance();
  return 0;
}
