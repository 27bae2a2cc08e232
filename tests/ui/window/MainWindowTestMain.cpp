// The main window's widget tests: an isolated environment as for every test program, Qt's
// offscreen platform, one QApplication, and the message pump and box handler as the launcher
// installs them.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "common/controls/ShowMessageBox.h"
#include "support/IsolatedEnvironment.h"

int main(int argc, char** argv) {
  qmtest::IsolatedEnvironment environment;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallMessageBoxHandler();
  return RUN_ALL_TESTS();
}
