// QMLauncher.exe: the starter run, or the window process started as "VIVadaru.vuv -runbin".
#include "launcher/app/QMLauncherApp.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::RecordCommandLine(argc, argv);
  // The window process shows the main window once the user interface is built in; until then it
  // only writes its start line.
  CQMLauncherApp app(nullptr);
  app.InitInstance();
  return 0;
}
