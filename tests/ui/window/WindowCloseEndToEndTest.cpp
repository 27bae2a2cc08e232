// Closing the built launcher's window while its worker is held in a transfer on purpose: the
// process ends at once, without stopping or waiting for the worker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"
#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

// Window coordinates of the fixed layouts: the close button (56 x 40 at 1210, 0) and the message
// box's exit button (143 x 46 at 88, 200).
constexpr int kCloseButtonX = 1238, kCloseButtonY = 20;
constexpr int kExitButtonX = 159, kExitButtonY = 223;
// Every wait for a worker the launcher ever had (10 s after asking it to stop) is longer: a
// process that has ended by then did not wait for the held worker.
constexpr int kEndsWithoutWaitingMs = 8000;

std::vector<platform::ProcessId> WindowProcessesIn(const std::string& folder) {
  std::vector<platform::ProcessId> found;
  std::error_code ec;
  for (platform::ProcessId pid : platform::FindProcessesByExeName("VIVadaru.vuv")) {
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec) == fs::canonical(folder, ec)) {
      found.push_back(pid);
    }
  }
  return found;
}

class WindowClose : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qmtest::VirtualDisplayAvailable()) GTEST_SKIP() << "needs Xvfb and xdotool";
    fs::create_directories(launcher_);
    fs::copy_file(qmtest::BinDir() + "/QMLauncher.exe", launcher_ + "/QMLauncher.exe");
    qmtest::WriteFile(launcher_ + "/launcher.ini", "[launcher]\r\nlauncherUrl=" + server_.Url("/GH/PCOB") + "\r\n");
  }

  void TearDown() override {
    for (platform::ProcessId pid : WindowProcessesIn(launcher_)) {
      platform::TerminateProcess(pid);
      platform::WaitProcess(pid, 5000);
    }
  }

  std::string Log() { return qmtest::ReadFile(launcher_ + "/Launch.log"); }

  qmtest::ScratchDir dir_;
  std::string launcher_ = dir_ / "game/Launcher";
  qmtest::HttpTestServer server_;
};

TEST_F(WindowClose, EndsTheProcessWhileAWorkerIsHeldInATransfer) {
  // The self-patch's first transfer, the launcher's version file: headers, then nothing until the
  // server stops.
  const std::string version = "/GH/PCOB/LauncherVersion/version";
  server_.SetFile(version, "1.0\r\n");
  server_.SetBehaviour(version, qmtest::HttpPathBehaviour::StallAfter(0, 0));
  qmtest::VirtualDisplay display;
  ASSERT_TRUE(display.ok());
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::unsetenv("QT_QPA_PLATFORM");

  platform::ProcessId starter = 0;
  ASSERT_TRUE(platform::StartProcess("QMLauncher.exe", launcher_, &starter));
  ASSERT_TRUE(server_.WaitForRequests(1, 60000)) << Log();
  ASSERT_EQ(server_.Requests().front().path, version);
  const std::string window = display.WaitForWindow("^QMLauncher$", 60000);
  ASSERT_FALSE(window.empty()) << Log();
  EXPECT_TRUE(platform::WaitProcess(starter, 30000));  // the starter run has handed over
  const std::vector<platform::ProcessId> launcher = WindowProcessesIn(launcher_);
  ASSERT_EQ(launcher.size(), 1u);

  // Close, and confirm the exit in the box the busy launcher shows.
  ASSERT_TRUE(display.Click(window, kCloseButtonX, kCloseButtonY));
  const std::string box = display.WaitForWindow("^QMMsgBox$", 30000);
  ASSERT_FALSE(box.empty()) << Log();
  ASSERT_TRUE(display.Click(box, kExitButtonX, kExitButtonY));

  EXPECT_TRUE(platform::WaitProcess(launcher[0], kEndsWithoutWaitingMs)) << "the window process still runs\n" << Log();
  // The worker was in its transfer when the process ended, and nothing waited for it.
  const std::string log = Log();
  EXPECT_NE(log.find("start file download: Curl"), std::string::npos) << log;
  EXPECT_EQ(log.find("start file download success"), std::string::npos) << log;
  EXPECT_EQ(log.find("a worker still runs at exit"), std::string::npos) << log;
}

}  // namespace
