// The built installer, renamed with a campaign tag, driven with real clicks on a virtual
// display: it installs the carried files, the shortcuts and the tag, reports to a local event
// log service and starts the launcher in its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/telemetry/EventUpload.h"
#include "common/telemetry/RegistryText.h"
#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/process.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"
#include "support/VirtualDisplay.h"

namespace fs = std::filesystem;

namespace {

// Where the build staged the carried files, laid out as below the install root.
const std::string kStage = QM_CARRIED_STAGE_DIR;

const char* const kCarried[] = {"Launcher/GameInfo.ini", "Launcher/QMLauncher.exe", "Launcher/repair.bat",
                                "Launcher/vcredist.exe", "client/Gearhollow_Data/StreamingAssets/cpsid"};

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (condition()) return true;
    platform::SleepMs(50);
  }
  return condition();
}

// Ends the launcher processes running in the folder (a launcher with a window keeps running).
void EndLaunchersIn(const fs::path& folder) {
  for (const char* name : {"VIVadaru.vuv", "QMLauncher.exe"}) {
    for (platform::ProcessId pid : platform::FindProcessesByExeName(name)) {
      std::error_code ec;
      if (fs::equivalent(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec), folder, ec)) {
        platform::TerminateProcess(pid);
      }
    }
  }
}

class InstallerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qmtest::VirtualDisplayAvailable()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(logService.ok());
    logService.SetPostReply(uploadPath, {200, "0"});
    fs::create_directories(home / "Desktop");
    setenv("XDG_DESKTOP_DIR", (home / "Desktop").c_str(), 1);
    setenv("DISPLAY", display.name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QM_EVENT_LOG_BASE", logService.BaseUrl().c_str(), 1);
  }
  void TearDown() override {
    if (!launcherFolder.empty()) EndLaunchersIn(launcherFolder);
  }

  // Starts a copy of the installer under this name and waits for its window.
  void StartInstaller(const std::string& fileName) {
    const std::string installer = scratch / fileName;
    fs::copy_file(qmtest::BinDir() + "/QMDownloader.exe", installer);
    ASSERT_TRUE(platform::StartProcess("\"" + platform::SystemPath(installer) + "\"",
                                       platform::SystemPath(scratch.path()), &pid));
    window = display.WaitForWindow("^QMDownloader$", 10000);
    ASSERT_FALSE(window.empty());
  }

  // The window that has the keyboard focus, "" when none.
  std::string FocusedWindow() const {
    std::string id;
    if (!display.XdoTool("getwindowfocus", &id)) return std::string();
    return id.substr(0, id.find('\n'));
  }

  // Ticks the agreement box, presses install and waits for the installer to end.
  void TickAndInstall() {
    ASSERT_TRUE(display.Click(window, 495 + 8, 560 + 8));
    ASSERT_TRUE(display.Click(window, 537 + 100, 461 + 30));
    int exitCode = -1;
    ASSERT_TRUE(platform::WaitProcess(pid, 20000, &exitCode)) << "the installer did not end";
    EXPECT_EQ(exitCode, 0);
  }

  // Every carried file below the root, the shortcuts and the launcher started in its folder.
  void ExpectInstalledAt(const fs::path& root) {
    for (const char* file : kCarried) {
      EXPECT_EQ(qmtest::ReadFile((root / file).string()), qmtest::ReadFile(kStage + "/" + file)) << file;
    }
    EXPECT_EQ(qmtest::ReadFile((root / "Launcher/QMLauncher.exe").string()),
              qmtest::ReadFile(qmtest::BinDir() + "/QMLauncher.exe"));
    EXPECT_EQ(qmtest::ReadFile((root / "Launcher/repair.bat").string()), "QMLauncher.exe -repaire");
    EXPECT_EQ(qmtest::ReadFile((root / "client/Gearhollow_Data/StreamingAssets/cpsid").string()), QM_CHANNEL_ID_TEXT);
    EXPECT_TRUE(fs::exists(home / "Desktop/铁原.desktop"));
    EXPECT_TRUE(fs::exists(root / "铁原.desktop"));

    // The launcher ran in its folder: its starter run logs there and starts the running copy.
    launcherFolder = root / "Launcher";
    EXPECT_TRUE(WaitFor([&] { return fs::exists(launcherFolder / "VIVadaru.vuv"); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return LaunchLog().find("runbin: 1") != std::string::npos; }, 5000)) << LaunchLog();
  }

  std::string LaunchLog() const { return qmtest::ReadFile((launcherFolder / "Launch.log").string()); }

  // The bodies of the uploads the log service received once count of them arrived.
  std::string ReportedBodies(size_t count) {
    logService.WaitForRequests(count, 5000);
    std::string bodies;
    for (const auto& request : logService.RequestsFor(uploadPath)) bodies += request.body + "\n";
    return bodies;
  }

  qmtest::VirtualDisplay display;
  qmtest::HttpTestServer logService;
  const std::string uploadPath = EventUploadUrl("");
  qmtest::ScratchDir scratch;
  const fs::path home = std::getenv("HOME");
  platform::ProcessId pid = 0;
  std::string window;
  fs::path launcherFolder;
};

}  // namespace

TEST_F(InstallerE2e, ClickedInstallWritesTheCarriedFilesAndStartsTheLauncher) {
  StartInstaller("QMDownloader.a.b.c.T123.exe");
  TickAndInstall();
  // The default root "C:\\Gearhollow" is the home folder's Gearhollow.
  const fs::path root = home / "Gearhollow";
  ExpectInstalledAt(root);

  // The launcher's installed list names the launcher of this build.
  const std::string list = qmtest::ReadFile((root / "Launcher/GameInfo.ini").string());
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  const std::string body = DecipherInfoBody(key, reinterpret_cast<const unsigned char*>(list.data()), list.size());
  std::string md5;
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(qmtest::BinDir() + "/QMLauncher.exe", md5));
  EXPECT_NE(body.find("QMLauncher.exe," + md5 + ","), std::string::npos) << body;

  std::u16string tag;
  EXPECT_EQ(ReadRegText("gclidshort", GameRegistryKey(), &tag), REG_SZ_TYPE);
  EXPECT_EQ(tag, u"T123");

  const std::string bodies = ReportedBodies(2);
  EXPECT_NE(bodies.find("QM_DOWNLOAD_INSTALL_START"), std::string::npos) << bodies;
  EXPECT_NE(bodies.find("QM_DOWNLOAD_INSTALL_SUCCESS"), std::string::npos) << bodies;
  EXPECT_EQ(bodies.find("QM_DOWNLOAD_INSTALL_FAIL"), std::string::npos) << bodies;
}

TEST_F(InstallerE2e, AFolderChosenInTheBrowserGetsGearhollowBelowIt) {
  const fs::path games = scratch / "my games";
  fs::create_directories(games);
  StartInstaller("QMDownloader.exe");
  // The agreement is ticked first: a click that arrives while the browser is still closing can be
  // lost, and only the install click is safe to repeat (the installing view has no button there).
  ASSERT_TRUE(display.Click(window, 495 + 8, 560 + 8));
  ASSERT_TRUE(display.Click(window, 744 + 38, 650 + 13));
  const std::string browser = display.WaitForWindow("^选择一个游戏根目录$", 10000);
  ASSERT_FALSE(browser.empty());
  // Keys go to the window that has the focus: a slow program (a sanitizer build) gets it only
  // some time after its window appeared.
  ASSERT_TRUE(WaitFor([&] { return FocusedWindow() == browser; }, 10000));
  // The browser's folder field has the focus.
  ASSERT_TRUE(display.XdoTool("type --delay 5 '" + games.string() + "'"));
  ASSERT_TRUE(display.XdoTool("key Return"));
  ASSERT_TRUE(WaitFor([&] { return display.WaitForWindow("^选择一个游戏根目录$", 0).empty(); }, 5000));
  int exitCode = -1;
  bool ended = false;
  for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
    ASSERT_TRUE(display.Click(window, 537 + 100, 461 + 30));
    ended = platform::WaitProcess(pid, 4000, &exitCode);
  }
  ASSERT_TRUE(ended) << "the installer did not end";
  EXPECT_EQ(exitCode, 0);
  ExpectInstalledAt(games / "Gearhollow");
  EXPECT_FALSE(fs::exists(home / "Gearhollow"));
  EXPECT_NE(ReportedBodies(2).find("QM_DOWNLOAD_INSTALL_SUCCESS"), std::string::npos);
}
