// The main window's widget tests: an isolated home, configuration and temporary folder as for
// every test program, Qt's offscreen platform, one QApplication, and the message pump and box
// handler as the launcher installs them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/controls/Bitmaps.h"
#include "common/controls/ShowMessageBox.h"

int main(int argc, char** argv) {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string pattern = base + "/qmtest-XXXXXX";
  char* root = ::mkdtemp(pattern.data());
  if (root) {
    std::string r = root;
    for (const char* sub : {"/home", "/home/.config", "/tmp", "/runtime"}) std::filesystem::create_directories(r + sub);
    ::setenv("HOME", (r + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r + "/home/.config").c_str(), 1);
    ::setenv("TMPDIR", (r + "/tmp").c_str(), 1);
    ::setenv("XDG_DESKTOP_DIR", (r + "/home/Desktop").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (r + "/runtime").c_str(), 1);
    std::filesystem::permissions(r + "/runtime", std::filesystem::perms::owner_all);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    SelectBitmapSet(BitmapSet::Launcher);
    InstallMessageBoxHandler();
    result = RUN_ALL_TESTS();
  }
  if (root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  return result;
}
