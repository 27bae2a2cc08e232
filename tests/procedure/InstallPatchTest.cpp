// The full install and the patch chain against a server root published with qmpublish release.
#include <gtest/gtest.h>

#include <filesystem>

#include "Procedure/ProcedureTexts.h"
#include "ProcedureFixture.h"
#include "common/base/MessageBoxHook.h"
#include "common/notifications/Notifications.h"
#include "platform/process.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

// Produces `size` deterministic pseudo-random bytes. The seed is scrambled into a 32-bit state,
// each byte advances a linear congruential recurrence, and the byte kept is the state's top eight
// bits. The same size and seed always give the same string, so releases can share an unchanged
// file byte for byte while a different seed gives different content.
std::string Bytes(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Three releases: 1.1 changes, adds and removes files; 1.2 again.
const std::map<std::string, std::string>& Release(const std::string& version) {
  // Function-local static, built on the first call, so references returned from it stay valid for
  // the rest of the run. From 1.0 to 1.1 four bytes of the exe change at offset 1000, b.pak goes,
  // c.pak arrives and the text changes. From 1.1 to 1.2 the exe and text change again, a.pak gets
  // a new seed, empty.cfg goes and new/新.dat arrives.
  static const std::map<std::string, std::map<std::string, std::string>> releases = {
      {"1.0",
       {{"client/Gearhollow.exe", Bytes(300000, 1)},
        {"client/data/a.pak", Bytes(400000, 2)},
        {"client/data/b.pak", Bytes(200000, 3)},
        {"client/数据/铁原.txt", "版本 1.0"},
        {"client/empty.cfg", ""}}},
      {"1.1",
       {{"client/Gearhollow.exe", Bytes(300000, 1).replace(1000, 4, "v1.1")},
        {"client/data/a.pak", Bytes(400000, 2)},
        {"client/data/c.pak", Bytes(150000, 4)},
        {"client/数据/铁原.txt", "版本 1.1"},
        {"client/empty.cfg", ""}}},
      {"1.2",
       {{"client/Gearhollow.exe", Bytes(300000, 1).replace(1000, 4, "v1.2")},
        {"client/data/a.pak", Bytes(400000, 5)},
        {"client/data/c.pak", Bytes(150000, 4)},
        {"client/数据/铁原.txt", "版本 1.2"},
        {"client/new/新.dat", Bytes(1000, 6)}}},
  };
  // at() throws std::out_of_range for an unknown version, so a misspelt version fails loudly
  // instead of publishing an empty release.
  return releases.at(version);
}

class InstallPatch : public ProcedureFixture {
 protected:
  // Publishes the three releases oldest first into one server root, passing the same extra
  // argument to each qmpublish call.
  void PublishAll() {
    for (const char* v : {"1.0", "1.1", "1.2"}) PublishRelease(v, Release(v), "--package-size 1");
  }
  // Sorts the .zip names so that back() is the same package on every run, whatever order the
  // directory listing returns.
  std::vector<std::string> PackageNames(const std::string& version) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ServerRoot() + "/GH/PCOB/InstallVersion/InstallPage_" + version)) {
      if (e.path().extension() == ".zip") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(InstallPatch, InstallsFromPackagesAndResumesWithoutFetchingAgain) {
  std::map<std::string, std::string> files = Release("1.0");
  // Three extra 700000-byte files with seeds 10, 11 and 12 enlarge the release so that the
  // assertion below, at least three packages, holds.
  for (unsigned i = 0; i < 3; ++i) files["client/big/" + std::to_string(i) + ".bin"] = Bytes(700000, 10 + i);
  PublishRelease("1.0", files, "--package-size 1");
  std::vector<std::string> packages = PackageNames("1.0");
  ASSERT_GE(packages.size(), 3u);
  const std::string pagePath = "/GH/PCOB/InstallVersion/InstallPage_1.0/";
  // The last package answers 404, so the first install fails only after the other packages were
  // fetched.
  m_server.SetBehaviour(pagePath + packages.back(), HttpPathBehaviour::Status(404, "gone"));

  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_INSTALL_FAIL_DOWN_PAGE, 60000));
  // The failed install leaves no client folder behind in the game root.
  EXPECT_FALSE(fs::exists(Game("client")));

  m_server.ClearBehaviour(pagePath + packages.back());
  // Clears the request log so the checks below count only what the second install asked for.
  m_server.ClearRequests();
  ASSERT_TRUE(m_manager->StartGameInstall(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_INSTALL_DONE, 60000));
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");
  // i + 1 < size stops before the last package. Every earlier package was kept from the failed
  // run, so none may be requested again, while the formerly missing one is fetched exactly once.
  for (size_t i = 0; i + 1 < packages.size(); ++i) {
    EXPECT_TRUE(m_server.RequestsFor(pagePath + packages[i]).empty()) << packages[i] << " fetched again";
  }
  EXPECT_EQ(m_server.RequestsFor(pagePath + packages.back()).size(), 1u);
  // The temporary install page folder is removed after a successful install.
  EXPECT_FALSE(fs::exists(Launcher("temp_game_install/InstallPage_1.0")));
  EXPECT_TRUE(m_window->Saw(NM_INSTALL_PAGE_DONE));
}

TEST_F(InstallPatch, PatchChainBringsTheClientToTheNewestVersion) {
  PublishAll();
  // Starts from 1.0 by copying the published files, so the chain must take two steps: 1.0 to 1.1,
  // then 1.1 to 1.2.
  InstallReleaseByCopy("1.0");
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_DONE, 60000));
  EXPECT_EQ(DiffAgainstRelease("1.2"), "");
  // The temporary folder of the first step is gone after the chain ends.
  EXPECT_FALSE(fs::exists(Launcher("temp_patch/AutoPatch_1.0_1.1")));

  // The version texts of the two steps and of the end.
  std::vector<std::string> versions;
  for (const Notification& n : m_window->all()) {
    if (n.message == NM_VERSION_NEW || n.message == NM_VERSION_CURRENT) versions.push_back(n.text);
  }
  // Only texts are compared, not which of the two messages carried each, so this pins the version
  // strings in arrival order and not the split between new and current.
  EXPECT_EQ(versions, (std::vector<std::string>{"1.1", "1.1", "1.2", "1.1", "1.2", "1.2"}));
  // Download start, update start and cleanup appear once per step, so twice here, between one
  // start and updating pair and one done.
  EXPECT_EQ(m_window->Messages({NM_GAME_PATCH_START, NM_GAME_PATCH_UPDATING, NM_GAME_PATCH_DOWNLOAD_START,
                                NM_PATCH_UPDATE_START, NM_PATCH_CLEANUP, NM_GAME_PATCH_DONE}),
            (std::vector<uint32_t>{NM_GAME_PATCH_START, NM_GAME_PATCH_UPDATING, NM_GAME_PATCH_DOWNLOAD_START,
                                   NM_PATCH_UPDATE_START, NM_PATCH_CLEANUP, NM_GAME_PATCH_DOWNLOAD_START,
                                   NM_PATCH_UPDATE_START, NM_PATCH_CLEANUP, NM_GAME_PATCH_DONE}));

  // Current now: nothing to do.
  m_server.ClearRequests();
  // A second patch run finds the client already at the newest version.
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_NONEED));
  EXPECT_EQ(m_server.Requests().size(), 1u);  // only the patch history
}

TEST_F(InstallPatch, NoStepFromTheLocalVersionIsAClientVersionFailure) {
  PublishAll();
  // A local list at 0.9, below every published step. The single entry only makes the list well
  // formed.
  WriteGameInfo(Game("GameInfo.ini"), "0.9", {{"client/x", "x"}});
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_FAIL_CLIENT_VERSION));
  // Without an installed list the local version is unknown.
  fs::remove(Game("GameInfo.ini"));
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_FAIL_CHECK_GAMEINFO));
}

TEST_F(InstallPatch, ARunningClientIsClosedOnlyWithTheUsersConsent) {
  PublishAll();
  InstallReleaseByCopy("1.1");
  std::vector<std::u16string> asked;
  // The handler reads `answer` through its reference capture at every call, so changing it later
  // changes the reply without installing the handler again.
  int answer = 2;
  SetMessageBoxHandler([&](const std::u16string& text, const std::u16string&, platform::WindowHandle, int) {
    asked.push_back(text);
    return answer;
  });
  // A program of the game's executable name running from another folder (another copy of the
  // game) is not this client: nobody is asked and the step is fetched.
  fs::create_directories(m_scratch / "elsewhere");
  ASSERT_EQ(std::system(("cp /bin/sleep '" + m_scratch / "elsewhere/Gearhollow.exe'").c_str()), 0);
  platform::ProcessId other = 0;
  // A copy of sleep under the game's executable name, started outside the game root, stands in for
  // another copy of the game.
  ASSERT_TRUE(platform::StartProcess("Gearhollow.exe 30", m_scratch / "elsewhere", &other));
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_DONE, 60000));
  EXPECT_TRUE(asked.empty());
  // The foreign process survived the patch and is ended here so it does not outlive the test.
  EXPECT_TRUE(platform::ProcessIsRunning(other));
  platform::TerminateProcess(other);
  platform::WaitProcess(other, 5000);

  // The client of this game root (a copy of sleep inside it) is closed only with consent.
  InstallReleaseByCopy("1.1");
  m_server.ClearRequests();
  fs::create_directories(Game("running"));
  ASSERT_EQ(std::system(("cp /bin/sleep '" + Game("running/Gearhollow.exe'")).c_str()), 0);
  platform::ProcessId client = 0;
  ASSERT_TRUE(platform::StartProcess("Gearhollow.exe 30", Game("running"), &client));
  // Fresh window and manager, so Saw and the recorded messages start empty for this run.
  m_window = std::make_unique<RecordingWindow>();
  m_manager = std::make_unique<ProcedureManager>();
  m_manager->Init(m_window->handle());
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_FAIL_GAME_RUNNING));
  // Asked exactly once, with the close-client question text.
  EXPECT_EQ(asked, std::vector<std::u16string>{kCloseClientQuestion});
  EXPECT_TRUE(platform::ProcessIsRunning(client));
  // The refusal comes before the 1.1 to 1.2 step's patch info is requested.
  EXPECT_TRUE(m_server.RequestsFor("/GH/PCOB/AutoPatch/AutoPatch_1.1_1.2/patchinfo_1.1_1.2.ini").empty());

  // A reply of 1 now consents to closing the client.
  answer = 1;
  m_window = std::make_unique<RecordingWindow>();
  m_manager = std::make_unique<ProcedureManager>();
  m_manager->Init(m_window->handle());
  ASSERT_TRUE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_PATCH_DONE, 60000));
  // After consent the client process ends within five seconds.
  EXPECT_TRUE(platform::WaitProcess(client, 5000));
  // The running folder is not part of release 1.2; left in place, DiffAgainstRelease would report
  // it as extra.
  fs::remove_all(Game("running"));
  EXPECT_EQ(DiffAgainstRelease("1.2"), "");
  // Removes the handler so later tests get the default message box behaviour.
  SetMessageBoxHandler(nullptr);
}

// The event names the log service received, in order of arrival.
std::vector<std::string> EventNames(const HttpTestServer& server) {
  // For each posted request, in arrival order, this appends every known name the body contains,
  // ordered by the `known` list rather than by position in the body.
  std::vector<std::string> names;
  const std::vector<std::string> known = {"LE_InstallWithMode", "LE_StartCPInstall", "LE_InstallSuccess",
                                          "LE_GameCheckUpdate", "LE_StartGamePatch", "LE_GamePatchVersion",
                                          "LE_GamePatchNoNeed"};
  for (const HttpRequestRecord& r : server.RequestsFor("/qm-bi-log-service/UploadHttpServlet")) {
    for (const std::string& name : known) {
      if (r.body.find(name) != std::string::npos) names.push_back(name);
    }
  }
  return names;
}

TEST_F(InstallPatch, ConsoleUpdaterInstallsAndPatchesFromAShell) {
  // The log endpoint answers every post with status 200 and body "0".
  m_server.SetPostReply("/qm-bi-log-service/UploadHttpServlet", {200, "0"});
  ::setenv("QM_EVENT_LOG_BASE", m_server.BaseUrl().c_str(), 1);
  PublishRelease("1.0", Release("1.0"));
  std::string qmupdate = "\"" + BinDir() + "/qmupdate\" ";
  std::string output;
  int code = -1;
  // Runs qmupdate hidden with the launcher folder as working directory, capturing its output and
  // exit code.
  ASSERT_TRUE(platform::RunHidden(qmupdate + "install --result-code --base " + Base(), Launcher(), &output, &code));
  EXPECT_EQ(code, 1) << output;  // the install's success code
  EXPECT_NE(output.find("installed game version 1.0"), std::string::npos) << output;
  EXPECT_EQ(DiffAgainstRelease("1.0"), "");

  PublishRelease("1.1", Release("1.1"));
  output.clear();
  ASSERT_TRUE(platform::RunHidden(qmupdate + "patch --yes --result-code --base " + Base(), Launcher(), &output, &code));
  // With --result-code the exit code carries the patch result checked here.
  EXPECT_EQ(code, 17) << output;
  EXPECT_NE(output.find("updated the client from 1.0 to 1.1"), std::string::npos) << output;
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  ::unsetenv("QM_EVENT_LOG_BASE");

  std::vector<std::string> events = EventNames(m_server);
  // min() keeps the iterators in range if fewer than three events arrived, so a short list fails
  // the comparison instead of reading past the end.
  std::vector<std::string> install(events.begin(), events.begin() + std::min<size_t>(3, events.size()));
  std::sort(install.begin(), install.end());  // the start report travels on a thread of its own
  EXPECT_EQ(install, (std::vector<std::string>{"LE_InstallSuccess", "LE_InstallWithMode", "LE_StartCPInstall"}));
  // The rest, in arrival order, belong to the patch run.
  EXPECT_EQ(std::vector<std::string>(events.begin() + std::min<size_t>(3, events.size()), events.end()),
            (std::vector<std::string>{"LE_GameCheckUpdate", "LE_GamePatchVersion", "LE_StartGamePatch",
                                      "LE_GamePatchVersion", "LE_GamePatchNoNeed"}));
}

}  // namespace
}  // namespace qmtest
