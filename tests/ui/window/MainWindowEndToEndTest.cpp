// The whole launcher under a virtual display: QMLauncher.exe in a launcher folder beside a
// local server root patches itself, restarts, installs the client from its install page, finds
// it current and becomes ready; a real mouse click on the start button starts the client with
// its command line, and the launcher closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"
#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

class MainWindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qmtest::VirtualDisplayAvailable()) GTEST_SKIP() << "needs Xvfb and xdotool";
    m_publish = qmtest::BinDir() + "/qmpublish";
    ASSERT_TRUE(fs::exists(m_publish));
    m_root = m_dir / "root/GH/PCOB";
    m_launcher = m_dir / "game/Launcher";
    fs::create_directories(m_launcher);
    m_server.ServeFolder(m_dir / "root");
  }

  void TearDown() override {
    for (const char* name : {"VIVadaru.vuv", "QMLauncher.exe"}) {
      for (platform::ProcessId pid : platform::FindProcessesByExeName(name)) {
        std::error_code ec;
        if (fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec) == fs::canonical(m_launcher, ec)) {
          platform::TerminateProcess(pid);
          platform::WaitProcess(pid, 5000);
        }
      }
    }
    m_display.reset();
  }

  void Publish(const std::string& args) { ASSERT_EQ(Shell(Quote(m_publish) + " " + args + " >/dev/null"), 0) << args; }

  // The launcher release 1.0: the launcher itself and a notice the installed launcher lacks.
  void PublishLauncher() {
    std::string folder = m_root + "/LauncherVersion/Launcher_1.0";
    fs::create_directories(folder);
    fs::copy_file(qmtest::BinDir() + "/QMLauncher.exe", folder + "/QMLauncher.exe");
    qmtest::WriteFile(folder + "/notice.txt", "launcher 1.0\n");
    Publish("filelist " + Quote(folder) + " --version 1.0 -o " + Quote(m_dir / "launcher-list.ini") + " --encipher");
    fs::rename(m_dir / "launcher-list.ini", folder + "/GameInfo.ini");
    qmtest::WriteFile(m_root + "/LauncherVersion/version", "1.0\r\n");
  }

  // The client 1.0.0 as an install page, and a patch history that names it the newest.
  void PublishClient() {
    std::string game = m_dir / "release/game";
    qmtest::WriteFile(game + "/client/Gearhollow.exe",
                      "#!/bin/sh\nprintf '%s\\n' \"$*\" > ../game_started.txt\npwd >> ../game_started.txt\n");
    qmtest::WriteFile(game + "/client/Data/level1.assets", std::string(300000, 'L'));
    Publish("filelist " + Quote(game) + " --version 1.0.0 -o " + Quote(m_dir / "game-list.ini") + " --encipher");
    fs::rename(m_dir / "game-list.ini", game + "/GameInfo.ini");
    Publish("install-page " + Quote(game) + " --version 1.0.0 --out " + Quote(m_root + "/InstallVersion"));
    qmtest::WriteFile(m_root + "/AutoPatch/AutoPatch.ini",
                      "[PatchHistory]\r\nPatchNum=1\r\nVersionNow=1.0.0\r\n"
                      "[Patch_0]\r\nVersionFrom=0.9.0\r\nVersionTo=1.0.0\r\n");
  }

  void PrepareLauncherFolder() {
    fs::copy_file(qmtest::BinDir() + "/QMLauncher.exe", m_launcher + "/QMLauncher.exe");
    std::string base = m_server.Url("/GH/PCOB");
    qmtest::WriteFile(m_launcher + "/launcher.ini",
                      "[launcher]\r\nlauncherUrl=" + base + "\r\n[install]\r\ninstallUrl=" + base +
                          "\r\n[update]\r\nupdateUrl=" + base + "\r\n[repaire]\r\nrepaireUrl=" + base + "\r\n");
    // The runtime is present, and the game's settings ask for Direct3D 12.
    ASSERT_TRUE(platform::RegWriteValue(
        platform::Hive::LocalMachine,
        "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{B2D1C0DE}", "DisplayName",
        platform::RegValue::FromText(u"Microsoft Visual C++ 2013 Redistributable (x64) - 12.0.40664")));
    ASSERT_TRUE(platform::RegWriteValue(platform::Hive::CurrentUser, platform::Utf16ToCp936(u"SOFTWARE\\Orvex\\铁原"),
                                        "UserSettingType_DLSS_h2296658573", platform::RegValue::FromDword(19)));
  }

  std::vector<platform::ProcessId> WindowProcesses() {
    std::vector<platform::ProcessId> here;
    std::error_code ec;
    for (platform::ProcessId pid : platform::FindProcessesByExeName("VIVadaru.vuv")) {
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec) == fs::canonical(m_launcher, ec)) {
        here.push_back(pid);
      }
    }
    return here;
  }

  std::string Logs() {
    std::string logs;
    for (const char* name : {"Launch.log.bak", "Launch.log"}) {
      std::string path = m_launcher + "/" + name;
      if (fs::exists(path)) logs += "--- " + std::string(name) + "\n" + qmtest::ReadFile(path);
    }
    return logs;
  }

  qmtest::ScratchDir m_dir;
  qmtest::HttpTestServer m_server;
  std::unique_ptr<qmtest::VirtualDisplay> m_display;
  std::string m_publish, m_root, m_launcher;
};

TEST_F(MainWindowEndToEnd, PatchesItselfInstallsBecomesReadyAndStartsTheGameOnAClick) {
  PublishLauncher();
  PublishClient();
  PrepareLauncherFolder();
  m_display = std::make_unique<qmtest::VirtualDisplay>("1280x800x24");
  ASSERT_TRUE(m_display->ok());
  ::setenv("DISPLAY", m_display->name().c_str(), 1);
  ::unsetenv("QT_QPA_PLATFORM");

  ASSERT_TRUE(platform::StartProcess("QMLauncher.exe", m_launcher));
  // Click the start button until the game runs: a click does nothing until the window is ready.
  // The game writes its two lines (arguments, folder) one after the other.
  std::string started = m_dir / "game/game_started.txt";
  auto gameReported = [&] {
    std::string text = fs::exists(started) ? qmtest::ReadFile(started) : "";
    return std::count(text.begin(), text.end(), '\n') == 2;
  };
  for (int i = 0; i < 300 && !gameReported(); ++i) {
    m_display->XdoTool("mousemove 1095 618 click 1");
    platform::SleepMs(200);
  }
  ASSERT_TRUE(gameReported()) << Logs();
  std::string game = qmtest::ReadFile(started);
  EXPECT_EQ(game, "-force-d3d12\n" + fs::canonical(m_dir / "game/client").string() + "\n");

  // The launcher closes after starting the game.
  for (int i = 0; i < 100 && !WindowProcesses().empty(); ++i) platform::SleepMs(100);
  EXPECT_TRUE(WindowProcesses().empty());

  // It patched itself, started anew, installed the client and found it current.
  EXPECT_EQ(qmtest::ReadFile(m_launcher + "/notice.txt"), "launcher 1.0\n");
  EXPECT_TRUE(fs::exists(m_dir / "game/GameInfo.ini"));
  EXPECT_EQ(fs::file_size(m_dir / "game/client/Data/level1.assets"), 300000u);
  std::string logs = Logs();
  EXPECT_NE(logs.find("]: NM_LAUNCHER_SELF_PATCH_DONE\n"), std::string::npos) << logs;
  EXPECT_NE(logs.find("]: start patch qelvar= ..\\client ,cmdline =..\\client\\Gearhollow.exe -force-d3d12\n"),
            std::string::npos)
      << logs;
}

}  // namespace
