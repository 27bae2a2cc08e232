// The repair run against a real HTTP server: launcher self-patch and game repair.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Procedure/ProcedureTexts.h"
#include "ProcedureFixture.h"
#include "common/base/MessageBoxHook.h"
#include "common/notifications/Notifications.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

// Includes an empty file and a Chinese path, so the list's code page 936 names and the no-download
// case for empty files are exercised.
const std::map<std::string, std::string> kLauncherV2 = {
    {"QMLauncher.exe", "new launcher"},
    {"bin/tool.dll", "tool v2"},
    {"empty.txt", ""},
    {"数据/铁原.txt", "chinese name"},
};

class RepairRun : public ProcedureFixture {
 protected:
  // What the window saw, without the download progress relay.
  std::vector<Notification> Flow() const {
    std::vector<Notification> out;
    for (const Notification& n : m_window->all()) {
      if (n.message != NM_DOWNLOAD_PROGRESS && n.message != NM_DOWNLOAD_SPEED) out.push_back(n);
    }
    return out;
  }
  // Joins each file-step notification as "wParam/lParam "; step 1 of file 2 appears as "1/2 ".
  std::string Steps() const {
    std::string s;
    for (const Notification& n : Flow()) {
      if (n.message == NM_REPAIR_FILE_STEP) s += std::to_string(n.wParam) + "/" + std::to_string(n.lParam) + " ";
    }
    return s;
  }
};

TEST_F(RepairRun, SelfPatchReplacesChangedFilesDeletesObsoleteOnesAndInstallsTheList) {
  PublishList("LauncherVersion", "Launcher_", "1.1", kLauncherV2);
  // Local launcher at 1.0: a changed exe, an empty.txt that already matches, and an Old.dll named
  // in the installed list.
  WriteFile(Launcher("QMLauncher.exe"), "old launcher");
  WriteFile(Launcher("empty.txt"), "");
  WriteFile(Launcher("Old.dll"), "obsolete");
  WriteGameInfo(Launcher("GameInfo.ini"), "1.0", {{"QMLauncher.exe", "old launcher"}, {"Old.dll", "obsolete"}});

  ASSERT_TRUE(m_manager->StartSelfPatch());
  ASSERT_TRUE(RunUntil(NM_LAUNCHER_SELF_PATCH_DONE));

  for (const auto& [path, content] : kLauncherV2) EXPECT_EQ(ReadFile(Launcher(path)), content) << path;
  // Old.dll was in the installed list but not in the new one, so the self-patch deletes it.
  EXPECT_FALSE(fs::exists(Launcher("Old.dll")));
  EXPECT_EQ(ReadFile(Launcher("GameInfo.ini")),
            ReadFile(ServerRoot() + "/GH/PCOB/LauncherVersion/Launcher_1.1/GameInfo.ini"));
  EXPECT_FALSE(fs::exists(Launcher("temp_launcher/launcher/tool.dll")));

  std::vector<Notification> flow = Flow();
  ASSERT_GE(flow.size(), 4u);
  EXPECT_EQ(flow[0].message, NM_LAUNCHER_SELF_PATCH_START);
  EXPECT_EQ(flow[1].message, NM_VERSION_NEW);
  EXPECT_EQ(flow[1].text, "1.1");
  EXPECT_EQ(flow[2].message, NM_VERSION_CURRENT);
  EXPECT_EQ(flow[2].text, "1.0");
  EXPECT_EQ(flow[3].message, NM_REPAIR_FILE_COUNT);
  EXPECT_EQ(flow[3].wParam, 4u);
  EXPECT_EQ(flow.back().message, NM_LAUNCHER_SELF_PATCH_DONE);
  // Entries in list order (sorted by code page 936 path): QMLauncher.exe, bin\tool.dll, empty.txt,
  // 数据\铁原.txt. The empty file is accepted without a download.
  EXPECT_EQ(Steps(), "1/1 2/1 3/1 4/1 1/2 2/2 3/2 4/2 1/3 3/3 1/4 2/4 3/4 4/4 4/4 ");
}

TEST_F(RepairRun, SelfPatchWithNothingToDoStillInstallsTheList) {
  PublishList("LauncherVersion", "Launcher_", "1.1", kLauncherV2);
  for (const auto& [path, content] : kLauncherV2) WriteFile(Launcher(path), content);
  ASSERT_TRUE(m_manager->StartSelfPatch());
  ASSERT_TRUE(RunUntil(NM_LAUNCHER_SELF_PATCH_NONEED));
  EXPECT_TRUE(fs::exists(Launcher("GameInfo.ini")));
  // Only the version file and the list were fetched.
  size_t fileRequests = 0;
  for (const HttpRequestRecord& r : m_server.Requests())
    fileRequests += r.path.find("Launcher_1.1/") != std::string::npos;
  EXPECT_EQ(fileRequests, 1u);
  // No file needs fetching, so each file shows only steps 1 and 3, then the closing 4/4.
  EXPECT_EQ(Steps(), "1/1 3/1 1/2 3/2 1/3 3/3 1/4 3/4 4/4 ");
}

TEST_F(RepairRun, DebugSwitchSkipsTheSelfPatch) {
  // Replaces the launcher.ini written by SetUp; the run ends at once without any request and the
  // log records "debug".
  WriteFile(Launcher("launcher.ini"), "[debug]\r\ndebug=1x\r\n");
  ASSERT_TRUE(m_manager->StartSelfPatch());
  ASSERT_TRUE(RunUntil(NM_LAUNCHER_SELF_PATCH_NONEED));
  EXPECT_EQ(m_window->Messages(), (std::vector<uint32_t>{NM_LAUNCHER_SELF_PATCH_START, NM_LAUNCHER_SELF_PATCH_NONEED}));
  EXPECT_TRUE(m_server.Requests().empty());
  EXPECT_NE(Log().find("]: debug\n"), std::string::npos);
}

TEST_F(RepairRun, GameRepairFixesADamagedClient) {
  const std::map<std::string, std::string> game = {
      {"client/Gearhollow.exe", std::string(5000, 'g')},
      {"client/data/a.pak", "aaaa"},
      {"client/data/b.pak", "bbbb"},
      {"client/data/c.pak", "cccc"},
  };
  PublishList("GameVersion", "Game_", "1.2", game);
  // Damage set: the exe is intact, b.pak is truncated, c.pak is altered in place, a.pak is absent,
  // and old.pak is present and listed in the installed list.
  WriteFile(Game("client/Gearhollow.exe"), std::string(5000, 'g'));
  WriteFile(Game("client/data/b.pak"), "bb");     // truncated
  WriteFile(Game("client/data/c.pak"), "cCcc");   // changed in place, same size
  WriteFile(Game("client/old.pak"), "obsolete");  // a.pak is missing
  std::map<std::string, std::string> installed = game;
  installed["client/old.pak"] = "obsolete";
  WriteGameInfo(Game("GameInfo.ini"), "1.2", installed);

  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_DONE));
  for (const auto& [path, content] : game) EXPECT_EQ(ReadFile(Game(path)), content) << path;
  EXPECT_FALSE(fs::exists(Game("client/old.pak")));
  // The intact exe is never downloaded.
  EXPECT_EQ(m_server.RequestsFor("/GH/PCOB/GameVersion/Game_1.2/client/Gearhollow.exe").size(), 0u);

  // A fresh window and manager, so the second repair's result is checked on its own notifications.
  m_window = std::make_unique<RecordingWindow>();
  m_manager = std::make_unique<ProcedureManager>();
  m_manager->Init(m_window->handle());
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_NONEED));
}

// The launcher's window takes intact files in batches; replayed one by one they must give exactly
// the notifications a run sends without batches, downloads in between included.
TEST_F(RepairRun, BatchedProgressReplaysToTheSameNotifications) {
  // Twelve files, f100 to f111, of lengths 10 to 21, each filled with a single letter.
  std::map<std::string, std::string> game;
  for (int i = 0; i < 12; ++i)
    game["client/f" + std::to_string(100 + i) + ".bin"] =
        std::string(static_cast<size_t>(10 + i), static_cast<char>('a' + i));
  PublishList("GameVersion", "Game_", "1.0", game);
  // Each run restores the game root, then damages f103, removes f107 and empties f111, so the same
  // three files need downloads in both runs.
  auto run = [&](bool batched, int* batches) {
    for (const auto& [path, content] : game) WriteFile(Game(path), content);
    WriteFile(Game("client/f103.bin"), "damaged");
    fs::remove(Game("client/f107.bin"));
    WriteFile(Game("client/f111.bin"), "");
    WriteGameInfo(Game("GameInfo.ini"), "1.0", game);
    // The old manager is destroyed before the window it was bound to is replaced.
    m_manager.reset();
    m_window = std::make_unique<RecordingWindow>();
    m_manager = std::make_unique<ProcedureManager>();
    m_manager->Init(m_window->handle());
    m_manager->SetRepairBatching(batched);
    std::vector<std::string> seen;
    *batches = 0;
    // Expands each batch into what a per-file run sends for each index firstIndex + k: step 1, the
    // name, then step 3.
    m_window->onNotification = [&seen, batches](const Notification& n) {
      if (n.message == NM_REPAIR_FILES_CHECKED) {
        ++*batches;
        const auto* batch = reinterpret_cast<const RepairFilesChecked*>(n.lParam);
        for (int32_t k = 0; k < batch->count; ++k) {
          seen.push_back("step 1/" + std::to_string(batch->firstIndex + k));
          seen.push_back("name " + std::string(batch->paths[k]));
          seen.push_back("step 3/" + std::to_string(batch->firstIndex + k));
        }
      } else if (n.message == NM_REPAIR_FILE_STEP) {
        seen.push_back("step " + std::to_string(n.wParam) + "/" + std::to_string(n.lParam));
      } else if (n.message == NM_REPAIR_FILE_NAME) {
        seen.push_back("name " + n.text);
      } else if (n.message != NM_DOWNLOAD_PROGRESS && n.message != NM_DOWNLOAD_SPEED) {
        seen.push_back("message " + std::to_string(n.message));
      }
    };
    EXPECT_TRUE(m_manager->StartGameRepair(Base()));
    EXPECT_TRUE(RunUntil(NM_GAME_REPAIR_DONE));
    return seen;
  };
  int unbatched = 0, batches = 0;
  const std::vector<std::string> plain = run(false, &unbatched);
  const std::vector<std::string> replayed = run(true, &batches);
  EXPECT_EQ(replayed, plain);
  // The unbatched run sends no batch message at all.
  EXPECT_EQ(unbatched, 0);
  // The intact runs between the three downloads: files 1-3, 5-7, 9-11.
  EXPECT_EQ(batches, 3);
  // More than 36 entries, beyond the three per file, so downloads and other messages were recorded
  // too.
  ASSERT_GT(plain.size(), 12u * 3);
  for (const auto& [path, content] : game) EXPECT_EQ(ReadFile(Game(path)), content) << path;
}

TEST_F(RepairRun, GameRepairWithoutAnInstalledListFetchesEverything) {
  PublishList("GameVersion", "Game_", "1.0", {{"client/x.bin", "x"}});
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_DONE));
  EXPECT_EQ(ReadFile(Game("client/x.bin")), "x");
  std::vector<Notification> flow = Flow();
  ASSERT_GE(flow.size(), 3u);
  EXPECT_EQ(flow[2].message, NM_VERSION_CURRENT);
  // Without a local GameInfo.ini the current version text is empty and the only file is fetched.
  EXPECT_EQ(flow[2].text, "");
}

TEST_F(RepairRun, FailuresEndWithTheirResults) {
  // Every base down: the version file never arrives.
  ASSERT_TRUE(m_manager->StartGameRepair("http://127.0.0.1:9/GH/PCOB"));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_FAIL_DOWN_VERSION));
  EXPECT_NE(Log().find("start file download fail: 2 temp_game\\version <-- "), std::string::npos);

  // A file whose MD5 never matches: three attempts over all bases, then result 11.
  PublishList("GameVersion", "Game_", "1.0", {{"client/x.bin", "right"}});
  // The served file is overwritten after its list entry was written, so its MD5 never matches the
  // list.
  WriteFile(ServerRoot() + "/GH/PCOB/GameVersion/Game_1.0/client/x.bin", "wrong");
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_FAIL_DOWN_RPFILE));
  EXPECT_EQ(m_server.RequestsFor("/GH/PCOB/GameVersion/Game_1.0/client/x.bin").size(), 3u);
  const std::string warning = "Line =185,DownFile Md5 Warning";
  const std::string log = Log();
  size_t warnings = 0;
  // Counts occurrences of the warning, resuming one character after each match.
  for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++warnings;
  EXPECT_EQ(warnings, 3u);  // one per attempt
  // The mismatching download is not left in the game root.
  EXPECT_FALSE(fs::exists(Game("client/x.bin")));
}

TEST_F(RepairRun, AListNamingAPathOutsideTheRootIsRefusedWhole) {
  PublishList("GameVersion", "Game_", "1.0", {{"client/x.bin", "x"}});
  // Rewrites the published list with an extra "../../" entry beside a valid one.
  WriteGameInfo(ServerRoot() + "/GH/PCOB/GameVersion/Game_1.0/GameInfo.ini", "1.0",
                {{"client/x.bin", "x"}, {"../../escape.txt", "bad"}});
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_FAIL_CMP_GAMEINFO));
  // Refusing the list whole means even the valid x.bin is not fetched.
  EXPECT_FALSE(fs::exists(Game("client/x.bin")));
  EXPECT_FALSE(fs::exists(m_scratch / "escape.txt"));
}

TEST_F(RepairRun, TooLittleDiskSpaceShowsTheMessageAndFetchesNothing) {
  std::vector<std::u16string> asked;
  SetMessageBoxHandler([&](const std::u16string& text, const std::u16string&, platform::WindowHandle, int) {
    asked.push_back(text);
    return kBoxConfirm;
  });
  m_manager->SetDiskSpaceQuery([](const std::string&, uint64_t* available) {
    *available = 2147483647ULL;
    return true;
  });
  PublishList("GameVersion", "Game_", "1.0", {{"client/x.bin", "x"}});
  ASSERT_TRUE(m_manager->StartGameRepair(Base()));
  ASSERT_TRUE(RunUntil(NM_GAME_REPAIR_FAIL_DOWN_VERSION));
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(asked.size(), 3u);  // once per base
  EXPECT_EQ(asked[0], u"磁盘空间不足");
  // The space check stops each base before any request, the version file included.
  EXPECT_TRUE(m_server.Requests().empty());
}

}  // namespace
}  // namespace qmtest

#include "Procedure/ProcedureTexts.h"
#include "common/base/MessageBoxHook.h"
#include "platform/process.h"

namespace qmtest {
namespace {

TEST_F(RepairRun, StartsAreRefusedWhileAWorkerStillTransfers) {
  PublishList("LauncherVersion", "Launcher_", "1.1", {{"a.txt", "a"}});
  // The server holds the version file request with its stall behaviour, so the worker stays busy
  // while the second starts are tried.
  m_server.SetBehaviour("/GH/PCOB/LauncherVersion/version", HttpPathBehaviour::StallAfter(0, 1500));
  ASSERT_TRUE(m_manager->StartSelfPatch());
  // The worker's notifications need this thread's loop until its first request is out.
  ASSERT_TRUE(platform::RunMessageLoopUntil([&] { return !m_server.Requests().empty(); }, 5000));
  // Each start is refused while the worker runs, including a start of a different procedure.
  EXPECT_FALSE(m_manager->StartSelfPatch());
  EXPECT_FALSE(m_manager->StartGameRepair(Base()));
  EXPECT_FALSE(m_manager->StartGamePatch(Base()));
  ASSERT_TRUE(RunUntil(NM_LAUNCHER_SELF_PATCH_DONE));
  // Refused starts send no start notification; only the self-patch start was recorded.
  EXPECT_EQ(m_window->Messages({NM_LAUNCHER_SELF_PATCH_START, NM_GAME_REPAIR_START, NM_GAME_PATCH_START}),
            std::vector<uint32_t>{NM_LAUNCHER_SELF_PATCH_START});
}

TEST_F(RepairRun, ARepairIsNotStartedWhenTheUserKeepsTheClientRunning) {
  // A copy of sleep under the game's name, running from inside the game root.
  std::filesystem::create_directories(Game("running"));
  ASSERT_EQ(std::system(("cp /bin/sleep '" + Game("running/Gearhollow.exe'")).c_str()), 0);
  platform::ProcessId client = 0;
  ASSERT_TRUE(platform::StartProcess("Gearhollow.exe 30", Game("running"), &client));
  // A reply of 2 refuses to close the client, so the start returns false before any worker or
  // notification exists.
  SetMessageBoxHandler([](const std::u16string&, const std::u16string&, platform::WindowHandle, int) { return 2; });
  EXPECT_FALSE(m_manager->StartGameRepair(Base()));
  SetMessageBoxHandler(nullptr);
  EXPECT_FALSE(m_manager->WorkerAlive());
  EXPECT_TRUE(m_window->all().empty());
  EXPECT_TRUE(platform::ProcessIsRunning(client));
  platform::TerminateProcess(client);
  platform::WaitProcess(client, 5000);
}

}  // namespace
}  // namespace qmtest
