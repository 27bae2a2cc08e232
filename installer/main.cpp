// QMDownloader.exe: the installer a player runs first.
#include <QApplication>

#include "installer/CQMDownloadApp.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::RecordCommandLine(argc, argv);
  QApplication app(argc, argv);
  CQMDownloadApp::Run();
}
