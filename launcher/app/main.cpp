// QMLauncher.exe: the starter run, or the window process started as "VIVadaru.vuv -runbin".
#include "launcher/app/LaunchLog.h"
#include "launcher/app/QMLauncherApp.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::RecordCommandLine(argc, argv);
  // Until the main window is built in, the window process records how it was started and ends.
  CQMLauncherApp app([] { WriteLaunchLog("main window not built in; command line: %s", platform::OwnCommandLine().c_str()); });
  app.InitInstance();
  return 0;
}
