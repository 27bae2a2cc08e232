// Crash safety against the HTTP test server: qmupdate is killed at every named point of the
// install, a patch step, the repair and the self-patch (the QM_KILL_AT test hook), and by real
// SIGKILLs while it installs and patches a bigger client; the next ordinary run must leave the
// client exact, byte for byte, without fetching finished packages again. Also: one run at a
// time per launcher folder and game root.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "ProcedureFixture.h"
#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"
#include "platform/clock.h"
#include "platform/folder_lock.h"
#include "platform/process.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

constexpr int kKilled = 128 + SIGKILL;

std::string Bytes(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Two releases of a client of several packages (packages of 1 MiB): 1.1 changes, adds and
// removes files.
std::map<std::string, std::string> Release(const std::string& version) {
  std::map<std::string, std::string> files = {
      {"client/Gearhollow.exe", Bytes(300000, 1)}, {"client/data/a.pak", Bytes(600000, 2)},
      {"client/data/b.pak", Bytes(500000, 3)},     {"client/data/c.pak", Bytes(700000, 4)},
      {"client/数据/铁原.txt", "版本 1.0"},        {"client/empty.cfg", ""},
      {"client/old/gone.dat", Bytes(90000, 5)},
  };
  if (version == "1.1") {
    files["client/Gearhollow.exe"].replace(1000, 4, "v1.1");
    files["client/data/b.pak"] = Bytes(500000, 13);
    files["client/数据/铁原.txt"] = "版本 1.1";
    files.erase("client/old/gone.dat");
    files["client/new/新.dat"] = Bytes(400000, 6);
  }
  return files;
}

// Files of release 1.1 that 1.0 lacks or has with other bytes.
size_t ChangedFiles() {
  size_t changed = 0;
  const auto before = Release("1.0");
  for (const auto& [path, content] : Release("1.1")) {
    auto it = before.find(path);
    if (it == before.end() || it->second != content) ++changed;
  }
  return changed;
}

bool WaitUntil(const std::function<bool()>& condition, uint32_t timeoutMs = 60000) {
  const uint32_t start = platform::TickCount();
  while (!condition()) {
    if (platform::TickCount() - start > timeoutMs) return false;
    platform::SleepMs(2);
  }
  return true;
}

class CrashSafety : public ProcedureFixture {
 protected:
  void SetUp() override {
    ProcedureFixture::SetUp();
    m_server.SetPostReply("/qm-bi-log-service/UploadHttpServlet", {200, "0"});
    ::setenv("QM_EVENT_LOG_BASE", m_server.BaseUrl().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QM_EVENT_LOG_BASE");
    ProcedureFixture::TearDown();
  }

  std::string CommandLine(const std::string& procedure) const {
    // --result-code: the exit status is the procedure's result code.
    return "\"" + BinDir() + "/qmupdate\" " + procedure + " --yes --result-code --base " + Base();
  }
  // Runs qmupdate in a launcher folder and answers its exit status, or 128 + the signal that
  // ended it.
  int Qmupdate(const std::string& procedure, const std::string& killAt = "", const std::string& launcher = "") {
    std::string command = "cd '" + (launcher.empty() ? Launcher() : launcher) + "' && exec env " +
                          (killAt.empty() ? std::string("-u QM_KILL_AT") : "QM_KILL_AT='" + killAt + "'") + " " +
                          CommandLine(procedure) + " >> '" + m_scratch / "qmupdate.out" + "' 2>&1";
    int status = std::system(command.c_str());
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What the next start of the launcher runs for the game: the install while no "GameInfo.ini"
  // names an installed game, the patch otherwise.
  int NextGameRun() { return Qmupdate(fs::exists(Game("GameInfo.ini")) ? "patch" : "install"); }
  std::string Output() const { return ReadFile(m_scratch / "qmupdate.out"); }
  std::string ReleaseList(const std::string& version) const {
    return ReadFile(ServerRoot() + "/GH/PCOB/GameVersion/Game_" + version + "/GameInfo.ini");
  }
  size_t RequestsBelow(const std::string& prefix) const {
    size_t count = 0;
    for (const HttpRequestRecord& r : m_server.Requests()) count += r.method == "GET" && r.path.rfind(prefix, 0) == 0;
    return count;
  }
  // Nothing of a finished run is left in the working folders but what the next one reuses.
  void ExpectNoWorkLeft() {
    EXPECT_FALSE(fs::exists(Launcher("QMCommit.journal")));
    EXPECT_FALSE(fs::exists(Launcher("TempUpdata")));
    EXPECT_FALSE(fs::exists(Launcher("temp_game_install/InstallPage_1.0")));
    EXPECT_FALSE(fs::exists(Launcher("temp_patch/AutoPatch_1.0_1.1")));
    EXPECT_FALSE(fs::exists(Launcher("temp_game/game")));
  }
};

struct KillCase {
  const char* procedure;
  const char* killAt;
};

class KillPoints : public CrashSafety, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillPoints, TheNextRunMakesTheClientExact) {
  const KillCase& kill = GetParam();
  const std::string procedure = kill.procedure;
  const std::string killAt = kill.killAt;
  PublishRelease("1.0", Release("1.0"), "--package-size 1");
  if (procedure != "install") {
    PublishRelease("1.1", Release("1.1"), "--package-size 1");
    InstallReleaseByCopy("1.0");
  }
  const std::string target = procedure == "install" ? "1.0" : "1.1";

  ASSERT_EQ(Qmupdate(procedure, killAt), kKilled) << Output();
  // Whenever "GameInfo.ini" names a version, the client is all of that version or the journal
  // still holds the step that makes it so.
  const std::string list = fs::exists(Game("GameInfo.ini")) ? ReadFile(Game("GameInfo.ini")) : std::string("none");
  if (!fs::exists(Launcher("QMCommit.journal"))) {
    if (list == ReleaseList("1.1")) {
      EXPECT_EQ(DiffAgainstRelease("1.1"), "");
    }
    if (list == ReleaseList("1.0")) {
      EXPECT_EQ(DiffAgainstRelease("1.0"), "");
    }
  }
  if (procedure == "install" && fs::exists(Game("GameInfo.ini"))) {
    EXPECT_EQ(DiffAgainstRelease("1.0"), "");
  }

  m_server.ClearRequests();
  int next = procedure == "repair" ? Qmupdate("repair") : NextGameRun();
  const std::vector<int> success = procedure == "install" ? std::vector<int>{1, 16}
                                   : procedure == "patch" ? std::vector<int>{16, 17}
                                                          : std::vector<int>{14, 15};
  EXPECT_NE(std::find(success.begin(), success.end(), next), success.end()) << next << "\n" << Output();
  EXPECT_EQ(DiffAgainstRelease(target), "");
  ExpectNoWorkLeft();

  // Finished downloads are not fetched again.
  if (killAt == "run.locked") return;
  if (procedure == "install") {
    EXPECT_EQ(RequestsBelow("/GH/PCOB/InstallVersion/InstallPage_1.0/page"), 0u);
  }
  if (procedure == "patch") {
    EXPECT_EQ(RequestsBelow("/GH/PCOB/AutoPatch/AutoPatch_1.0_1.1/patch_"), 0u);
  }
  if (procedure == "repair") {
    const size_t fetchedBefore =
        killAt.rfind("repair.fetched:", 0) == 0 ? std::stoul(killAt.substr(15)) : ChangedFiles();
    EXPECT_EQ(RequestsBelow("/GH/PCOB/GameVersion/Game_1.1/client/"), ChangedFiles() - fetchedBefore);
  }
}

const KillCase kKillCases[] = {
    {"install", "run.locked"},      {"install", "install.unpacked:1"}, {"install", "install.unpacked:2"},
    {"install", "commit.staged"},   {"install", "commit.journal"},     {"install", "commit.change:1"},
    {"install", "commit.change:4"}, {"install", "commit.synced"},      {"install", "commit.version"},
    {"patch", "run.locked"},        {"patch", "patch.unpacked"},       {"patch", "patch.prepared"},
    {"patch", "commit.staged"},     {"patch", "commit.journal"},       {"patch", "commit.change:1"},
    {"patch", "commit.change:3"},   {"patch", "commit.synced"},        {"patch", "commit.version"},
    {"patch", "patch.cleanup"},     {"patch", "run.cleaned"},          {"repair", "repair.fetched:1"},
    {"repair", "repair.fetched:3"}, {"repair", "commit.journal"},      {"repair", "commit.change:2"},
    {"repair", "commit.synced"},    {"repair", "commit.version"},
};

INSTANTIATE_TEST_SUITE_P(EveryPhase, KillPoints, ::testing::ValuesIn(kKillCases),
                         [](const ::testing::TestParamInfo<KillCase>& param) {
                           std::string name = std::string(param.param.procedure) + "_" + param.param.killAt;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST_F(CrashSafety, SelfPatchKilledAtEveryPhaseIsCompletedByTheNextStart) {
  const std::map<std::string, std::string> published = {
      {"QMLauncher.exe", Bytes(200000, 21)}, {"res/skin.bmp", Bytes(50000, 22)}, {"res/新皮肤.bmp", Bytes(30000, 23)}};
  PublishList("LauncherVersion", "Launcher_", "2.0", published);
  for (const char* killAt : {"repair.fetched:1", "commit.journal", "commit.change:2", "commit.version"}) {
    SCOPED_TRACE(killAt);
    // The launcher folder of release 1.9: an older program, a file 2.0 drops.
    WriteFile(Launcher("QMLauncher.exe"), Bytes(200000, 20));
    WriteFile(Launcher("res/skin.bmp"), Bytes(50000, 22));
    WriteFile(Launcher("res/dropped.bmp"), "old");
    WriteGameInfo(
        Launcher("GameInfo.ini"), "1.9",
        {{"QMLauncher.exe", Bytes(200000, 20)}, {"res/skin.bmp", Bytes(50000, 22)}, {"res/dropped.bmp", "old"}});

    ASSERT_EQ(Qmupdate("selfpatch", killAt), kKilled) << Output();
    m_server.ClearRequests();
    const int next = Qmupdate("selfpatch");
    EXPECT_TRUE(next == 14 || next == 15) << next << "\n" << Output();
    for (const auto& [path, content] : published) EXPECT_TRUE(ReadFile(Launcher(path)) == content) << path;
    EXPECT_FALSE(fs::exists(Launcher("res/dropped.bmp")));
    EXPECT_EQ(ReadFile(Launcher("GameInfo.ini")),
              ReadFile(ServerRoot() + "/GH/PCOB/LauncherVersion/Launcher_2.0/GameInfo.ini"));
    EXPECT_FALSE(fs::exists(Launcher("QMCommit.journal")));
    EXPECT_FALSE(fs::exists(Launcher("temp_launcher/launcher")));
    // The program fetched before the kill is not fetched again.
    EXPECT_EQ(RequestsBelow("/GH/PCOB/LauncherVersion/Launcher_2.0/QMLauncher.exe"), 0u);
  }
}

// A bigger client, killed for real (SIGKILL from outside) at moments taken from the run's own
// progress: while it downloads, while it unpacks or prepares, while it moves files into place.
TEST_F(CrashSafety, RealKillsDuringABigInstallAndPatchEndExact) {
  std::map<std::string, std::string> v1, v2;
  std::mt19937 random(static_cast<unsigned>(platform::TickCount()));
  for (unsigned i = 0; i < 120; ++i) {
    const std::string path = "client/data/" + std::to_string(i / 10) + "/file" + std::to_string(i) + ".bin";
    v1[path] = Bytes(40000 + (i * 7919) % 300000, 100 + i);
    v2[path] = i % 3 == 0 ? Bytes(40000 + (i * 104729) % 300000, 500 + i) : v1[path];
  }
  v2.erase("client/data/0/file1.bin");
  v2["client/data/new/added.bin"] = Bytes(250000, 999);
  PublishRelease("1.0", v1, "--package-size 2");
  const std::string packages = "/GH/PCOB/InstallVersion/InstallPage_1.0/page";
  const std::string steps = "/GH/PCOB/AutoPatch/AutoPatch_1.0_1.1/patch_";
  const size_t pageCount = [&] {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(ServerRoot() + "/GH/PCOB/InstallVersion/InstallPage_1.0")) {
      n += e.path().extension() == ".zip";
    }
    return n;
  }();
  ASSERT_GE(pageCount, 6u);

  struct Moment {
    const char* name;
    std::function<bool()> reached;
  };
  const size_t someDownloads = 1 + random() % (pageCount - 2);
  const Moment installMoments[] = {
      {"install downloading", [&] { return RequestsBelow(packages) >= someDownloads; }},
      {"install unpacking", [&] { return Log().find("Start Install Game Page\n") != std::string::npos; }},
      {"install moving", [&] { return fs::exists(Launcher("QMCommit.journal")); }},
  };
  const Moment patchMoments[] = {
      {"patch downloading", [&] { return RequestsBelow(steps) >= 1; }},
      {"patch preparing", [&] { return Log().find("Start Update") != std::string::npos; }},
      {"patch moving", [&] { return fs::exists(Launcher("QMCommit.journal")); }},
  };
  // Starts the run and kills it at the moment; false when the run ended before it (a short
  // moment can pass between two looks).
  auto killAt = [&](const std::string& procedure, const Moment& moment) {
    fs::remove(Launcher("Launch.log"));
    m_server.ClearRequests();
    platform::ProcessId pid = 0;
    if (!platform::StartProcess(CommandLine(procedure), Launcher(), &pid)) {
      ADD_FAILURE() << "qmupdate did not start";
      return false;
    }
    bool reached = WaitUntil(moment.reached);
    platform::TerminateProcess(pid);  // SIGKILL
    EXPECT_TRUE(platform::WaitProcess(pid, 30000));
    return reached;
  };
  // Every moment is met at least once; every attempt, met or not, must end exact.
  auto attempts = [&](const std::string& procedure, const Moment& moment, const std::function<void()>& prepare,
                      const std::function<void()>& check) {
    SCOPED_TRACE(moment.name);
    bool reached = false;
    for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
      prepare();
      reached = killAt(procedure, moment);
      check();
    }
    EXPECT_TRUE(reached) << "every run ended before the moment";
  };

  for (const Moment& moment : installMoments) {
    attempts(
        "install", moment,
        [&] {
          fs::remove_all(Game("client"));
          fs::remove(Game("GameInfo.ini"));
        },
        [&] {
          if (fs::exists(Game("GameInfo.ini"))) {
            EXPECT_EQ(DiffAgainstRelease("1.0"), "");
          }
          const int next = NextGameRun();
          EXPECT_TRUE(next == 1 || next == 16) << next << "\n" << Output();
          EXPECT_EQ(DiffAgainstRelease("1.0"), "");
          ExpectNoWorkLeft();
        });
  }
  PublishRelease("1.1", v2, "--package-size 2");
  for (const Moment& moment : patchMoments) {
    attempts(
        "patch", moment, [&] { InstallReleaseByCopy("1.0"); },
        [&] {
          const int next = NextGameRun();
          EXPECT_TRUE(next == 16 || next == 17) << next << "\n" << Output();
          EXPECT_EQ(DiffAgainstRelease("1.1"), "");
          ExpectNoWorkLeft();
          fs::remove_all(Game("client"));
        });
  }
}

TEST_F(CrashSafety, AFailedRunKeepsOnlyWhatTheNextRunReuses) {
  PublishRelease("1.0", Release("1.0"), "--package-size 1");
  PublishRelease("1.1", Release("1.1"), "--package-size 1");
  InstallReleaseByCopy("1.0");
  fs::remove(Game("client/old/gone.dat"));  // the step deletes it: refused before any change
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_FAIL_FILE_UPDATE, 60000));
  EXPECT_FALSE(fs::exists(Launcher("TempUpdata")));
  EXPECT_FALSE(fs::exists(Launcher("QMCommit.journal")));
  EXPECT_TRUE(fs::exists(Launcher("temp_patch/AutoPatch_1.0_1.1/patch_1.0_1.1_0.zip")));
  EXPECT_EQ(ReadFile(Game("GameInfo.ini")), ReleaseList("1.0"));

  // The repair the window offers, then the update check: the step is needless and its folder goes.
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_DONE, 60000));
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_NONEED, 60000));
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  ExpectNoWorkLeft();
}

TEST_F(CrashSafety, OneRunAtATimePerLauncherFolderAndGameRoot) {
  PublishRelease("1.0", Release("1.0"), "--package-size 1");
  const std::string firstPackage = "/GH/PCOB/InstallVersion/InstallPage_1.0/page_1.0_0.zip";
  ASSERT_TRUE(fs::exists(ServerRoot() + firstPackage));

  // In this process: a folder another holder has refuses the run with its own result.
  {
    platform::FolderLock other;
    ASSERT_EQ(other.TryLock(Game()), platform::FolderLockResult::kLocked);
    ASSERT_TRUE(m_manager->StartGameInstall(Base()));
    ASSERT_TRUE(RunUntil(NM_UPDATE_FOLDER_BUSY));
    EXPECT_EQ(m_manager->LastResult(), kResultFolderBusy);
    EXPECT_EQ(m_window->Messages({NM_GAME_INSTALL_START, NM_UPDATE_FOLDER_BUSY}),
              (std::vector<uint32_t>{NM_GAME_INSTALL_START, NM_UPDATE_FOLDER_BUSY}));
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_NE(Log().find("another update run holds the folder ..\\"), std::string::npos);
  }

  // Across processes: an install that stalls in its first package holds both folders.
  m_server.SetBehaviour(firstPackage, HttpPathBehaviour::StallAfter(1000, 0));
  platform::ProcessId first = 0;
  ASSERT_TRUE(platform::StartProcess(CommandLine("install"), Launcher(), &first));
  ASSERT_TRUE(WaitUntil([&] { return !m_server.RequestsFor(firstPackage).empty(); }));

  EXPECT_EQ(Qmupdate("repair"), kResultFolderBusy);
  EXPECT_NE(Output().find("another run (a launcher or qmupdate) is updating this launcher folder or game root"),
            std::string::npos)
      << Output();
  // A second launcher folder of the same game root.
  fs::create_directories(Game("Launcher2"));
  fs::copy_file(Launcher("launcher.ini"), Game("Launcher2/launcher.ini"));
  EXPECT_EQ(Qmupdate("install", "", Game("Launcher2")), kResultFolderBusy);
  EXPECT_TRUE(m_server.RequestsFor("/GH/PCOB/GameVersion/version").empty());  // the refused repair fetched nothing

  // Killed, the first run leaves no lock behind: the next one runs and ends exact.
  platform::TerminateProcess(first);
  ASSERT_TRUE(platform::WaitProcess(first, 30000));
  m_server.ClearBehaviour(firstPackage);
  EXPECT_EQ(Qmupdate("install"), 1) << Output();
  fs::remove_all(Game("Launcher2"));
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");
}

}  // namespace
}  // namespace qmtest
