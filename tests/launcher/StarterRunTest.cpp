// Runs the real QMLauncher.exe in a scratch launcher folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/clock.h"
#include "platform/process.h"
#include "support/LogStamp.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

class StarterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    m_launcher = m_dir / "Launcher";
    fs::create_directories(m_launcher);
    fs::copy_file(qmtest::BinDir() + "/QMLauncher.exe", m_launcher + "/QMLauncher.exe");
    // The window process shows its window without a display, skips the self-patch and finds
    // nothing to download from; it then waits for the user and is ended by the test.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qmtest::WriteFile(m_launcher + "/launcher.ini",
                      "[debug]\ndebug=1\n[install]\ninstallUrl=http://127.0.0.1:1/GH\n"
                      "[update]\nupdateUrl=http://127.0.0.1:1/GH\n");
  }

  void TearDown() override {
    for (const char* name : {"VIVadaru.vuv", "qmlauncher.EXE.other"}) {
      for (platform::ProcessId pid : ProcessesHere(name)) {
        platform::TerminateProcess(pid);
        platform::WaitProcess(pid, 5000);
      }
    }
  }

  // Processes of that executable name running in this test's launcher folder.
  std::vector<platform::ProcessId> ProcessesHere(const std::string& exeName) const {
    std::vector<platform::ProcessId> here;
    std::error_code ec;
    fs::path folder = fs::canonical(m_launcher, ec);
    for (platform::ProcessId pid : platform::FindProcessesByExeName(exeName)) {
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec) == folder) here.push_back(pid);
    }
    return here;
  }

  // The command line a process was started with, arguments joined by blanks.
  static std::string CommandLineOf(platform::ProcessId pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    for (char& c : raw) {
      if (c == '\0') c = ' ';
    }
    return raw;
  }

  // Waits until the window process's run log holds text.
  bool WaitForLog(const std::string& text) const {
    for (int i = 0; i < 400; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      platform::SleepMs(25);
    }
    return false;
  }

  // Starts a program in the launcher folder, waits for it to end and then until the window
  // process has written its whole start line (the window process then runs on with its window
  // until the test ends it). The local times around the run bound the start lines' stamps.
  void Run(const std::string& commandLine) {
    m_before = platform::Now();
    platform::ProcessId pid = 0;
    ASSERT_TRUE(platform::StartProcess(commandLine, m_launcher, &pid));
    int code = -1;
    ASSERT_TRUE(platform::WaitProcess(pid, 10000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(WaitForLog("runbin: 1 ---------------------\n")) << Log();
    m_after = platform::Now();
  }

  std::string Log() const { return qmtest::ReadFile(m_launcher + "/Launch.log"); }
  std::string Backup() const { return qmtest::ReadFile(m_launcher + "/Launch.log.bak"); }

  qmtest::ScratchDir m_dir;
  std::string m_launcher;
  platform::LocalTime m_before{}, m_after{};
};

const char kStarterLine[] =
    R"(\]: -----------------------RoRuzavevu start! version: 1\.0\.0, runbin: 0 ---------------------\n$)";
const char kWindowLine[] =
    R"(^\[\d\d_\d\d:\d\d:\d\d\]: -----------------------RoRuzavevu start! version: 1\.0\.0, runbin: 1 -)";

TEST_F(StarterRun, CopiesItselfRotatesTheLogAndStartsTheCopy) {
  qmtest::WriteFile(m_launcher + "/Launch.log", "previous run\n");
  Run("QMLauncher.exe");
  EXPECT_EQ(qmtest::ReadFile(m_launcher + "/VIVadaru.vuv"), qmtest::ReadFile(m_launcher + "/QMLauncher.exe"));
  std::string backup = Backup();
  EXPECT_EQ(backup.rfind("previous run\n", 0), 0u);
  EXPECT_TRUE(std::regex_search(backup, std::regex(kStarterLine))) << backup;
  EXPECT_TRUE(qmtest::StampBetween(qmtest::LineWith(backup, "runbin: 0"), m_before, m_after));
  EXPECT_TRUE(std::regex_search(Log(), std::regex(kWindowLine))) << Log();
  EXPECT_TRUE(qmtest::StampBetween(Log(), m_before, m_after));
}

TEST_F(StarterRun, ReplacesAReadOnlyCopyAndPassesRepaireOn) {
  qmtest::WriteFile(m_launcher + "/VIVadaru.vuv", "stale copy");
  ASSERT_EQ(::chmod((m_launcher + "/VIVadaru.vuv").c_str(), 0444), 0);
  Run("QMLauncher.exe -repaire");
#ifdef QM_WITH_LAUNCHER_WINDOW
  std::vector<platform::ProcessId> window = ProcessesHere("VIVadaru.vuv");
  ASSERT_EQ(window.size(), 1u);
  EXPECT_EQ(CommandLineOf(window[0]), "VIVadaru.vuv -runbin -repaire");
#else
  EXPECT_NE(Log().find("command line: VIVadaru.vuv -runbin -repaire"), std::string::npos) << Log();
#endif
  EXPECT_EQ(qmtest::ReadFile(m_launcher + "/VIVadaru.vuv"), qmtest::ReadFile(m_launcher + "/QMLauncher.exe"));
  EXPECT_TRUE(std::regex_search(Log(), std::regex(kWindowLine))) << Log();
}

TEST_F(StarterRun, AnyOtherFileNameRunsTheWindowItself) {
  fs::copy_file(m_launcher + "/QMLauncher.exe", m_launcher + "/qmlauncher.EXE.other");
  // It rotates the log (its own start line moves to the backup) and runs the window itself:
  // its self-patch worker writes the fresh log.
  platform::ProcessId pid = 0;
  ASSERT_TRUE(platform::StartProcess("qmlauncher.EXE.other", m_launcher, &pid));
#ifdef QM_WITH_LAUNCHER_WINDOW
  ASSERT_TRUE(WaitForLog("]: debug\n")) << Log();
  EXPECT_TRUE(platform::ProcessIsRunning(pid));
#else
  ASSERT_TRUE(WaitForLog("main window not built in")) << Log();
#endif
  EXPECT_FALSE(fs::exists(m_launcher + "/VIVadaru.vuv"));
  EXPECT_TRUE(std::regex_search(Backup(), std::regex(kStarterLine))) << Backup();
}

TEST_F(StarterRun, OwnNameComparesWithoutRegardToCase) {
  fs::rename(m_launcher + "/QMLauncher.exe", m_launcher + "/qmlauncher.exe");
  // The starter copies "QMLauncher.exe" by that exact name, which is missing here: the copy
  // fails after its retries and the starter ends silently without starting anything.
  platform::LocalTime before = platform::Now();
  platform::ProcessId pid = 0;
  ASSERT_TRUE(platform::StartProcess("qmlauncher.exe", m_launcher, &pid));
  ASSERT_TRUE(platform::WaitProcess(pid, 10000));
  EXPECT_FALSE(fs::exists(m_launcher + "/VIVadaru.vuv"));
  EXPECT_TRUE(std::regex_search(Backup(), std::regex(kStarterLine)));
  EXPECT_TRUE(qmtest::StampBetween(Backup(), before, platform::Now()));
  EXPECT_FALSE(fs::exists(m_launcher + "/Launch.log"));
}

}  // namespace

#include "launcher/app/QMLauncherApp.h"

namespace {

TEST(LaunchFlags, SwitchesAreCaseSensitiveSubstringsAnywhere) {
  struct Case {
    const char* line;
    bool runbin, repaire;
  } cases[] = {
      {"QMLauncher.exe", false, false},         {"VIVadaru.vuv -runbin -repaire", true, true},
      {"x.exe abc-runbinxyz", true, false},     {"x.exe -repaire -runbin", true, true},
      {"x.exe -RUNBIN -Repaire", false, false},
  };
  for (const Case& c : cases) {
    LaunchFlags flags = ParseLaunchFlags(c.line);
    EXPECT_EQ(flags.runbin, c.runbin) << c.line;
    EXPECT_EQ(flags.repaire, c.repaire) << c.line;
  }
}

}  // namespace
