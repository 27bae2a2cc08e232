// The start button with its runtime check, and the close, repair, cache, page and tray commands.
#include <filesystem>

#include "MainWindowFixture.h"
#include "build_config.h"
#include "common/base/LauncherConfig.h"
#include "launcher/ui/GameStarter.h"
#include "launcher/ui/VcRuntimeCheck.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/registry.h"

namespace {

using D = EventDelivery;
namespace fs = std::filesystem;

// The helper writes a DisplayName value under kUninstallKey plus subkey in the LocalMachine hive.
// An ASSERT inside a void helper returns only from the helper, not from the test.
void AddUninstallEntry(const std::string& subkey, const std::string& displayName) {
  ASSERT_TRUE(platform::RegWriteValue(platform::Hive::LocalMachine, std::string(kUninstallKey) + subkey, "DisplayName",
                                      platform::RegValue::FromText(platform::Utf8ToUtf16(displayName))));
}

// Click waits for the start thread, so every backend call made during the start is recorded before
// the test reads it.
class MainWindowStart : public MainWindowLogic {
 protected:
  void Click() {
    m_controller.OnCommand(IDC_START_BUTTON);
    m_controller.Starter().WaitForStartThread();
  }
  // rfind(prefix, 0) == 0 is a starts-with check. It keeps only the entries for program launches
  // and installer runs.
  std::vector<std::string> ProgramStarts() {
    std::vector<std::string> out;
    for (const std::string& call : m_backend.Calls()) {
      if (call.rfind("StartProgram ", 0) == 0 || call.rfind("RunProgramAndWait ", 0) == 0) out.push_back(call);
    }
    return out;
  }
};

// Removing the LocalMachine registry file leaves no uninstall key at all. The test then adds
// entries one at a time: an unbraced name, a braced entry with the wrong architecture, and finally
// the matching one.
TEST(VcRuntimeCheck, LooksForTheRuntimeInBracedUninstallEntries) {
  fs::remove(platform::RegistryFile(platform::Hive::LocalMachine));
  EXPECT_FALSE(HasVcRuntime2013x64());  // no uninstall key at all
  AddUninstallEntry("Microsoft Visual C++ 2013 x64", "Microsoft Visual C++ 2013 Redistributable (x64)");
  EXPECT_FALSE(HasVcRuntime2013x64());  // a name without "{" is never examined
  AddUninstallEntry("{A1}", "Microsoft Visual C++ 2013 Redistributable (x86) - 12.0.30501");
  EXPECT_FALSE(HasVcRuntime2013x64());
  AddUninstallEntry("{B2}", "Microsoft Visual C++ 2013 Redistributable (x64) - 12.0.30501");
  EXPECT_TRUE(HasVcRuntime2013x64());
}

TEST(GameCommandLine, EndsWithABlankOrTheDirect3D12Switch) {
  // Without the switch, the command line keeps a trailing blank. That is why the expected
  // StartProgram strings below show two spaces before the separator.
  EXPECT_EQ(GameCommandLine(false), "..\\client\\Gearhollow.exe ");
  EXPECT_EQ(GameCommandLine(true), "..\\client\\Gearhollow.exe -force-d3d12");
}

// With the runtime entry present, no box appears. The game starts once, success is reported
// asynchronously, and the window closes once. The run log records both the working folder and the
// command line.
TEST_F(MainWindowStart, WithTheRuntimeTheGameStartsAtOnceAndTheLauncherCloses) {
  AddUninstallEntry("{B2}", "Microsoft Visual C++ 2013 Redistributable (x64)");
  Click();
  EXPECT_TRUE(m_view.Boxes().empty());
  EXPECT_EQ(ProgramStarts(), (std::vector<std::string>{"StartProgram ..\\client\\Gearhollow.exe  | ..\\client"}));
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_GameStartSuccess", u"", D::Async}}));
  EXPECT_EQ(m_view.closed, 1);
  EXPECT_NE(
      qmtest::ReadFile("Launch.log").find("]: start patch qelvar= ..\\client ,cmdline =..\\client\\Gearhollow.exe \n"),
      std::string::npos);
}

TEST_F(MainWindowStart, TheGameSettingsAskForDirect3D12) {
  AddUninstallEntry("{B2}", "Microsoft Visual C++ 2013 Redistributable (x64)");
  // This DWORD under the game's registry key is what makes the start add the Direct3D 12 switch in
  // this test.
  ASSERT_TRUE(platform::RegWriteValue(platform::Hive::CurrentUser, GameRegistryKey(),
                                      "UserSettingType_RayTracing_h205829675", platform::RegValue::FromDword(19)));
  Click();
  EXPECT_EQ(ProgramStarts(),
            (std::vector<std::string>{"StartProgram ..\\client\\Gearhollow.exe -force-d3d12 | ..\\client"}));
}

TEST_F(MainWindowStart, DecliningTheRuntimeIsRememberedAndTheGameStartsAnyway) {
  // The fixture removed the registry files, so there is no runtime entry and the start asks first.
  m_view.Answer({kBoxCancel});
  Click();
  ASSERT_EQ(m_view.Boxes().size(), 1u);
  EXPECT_EQ(m_view.Boxes()[0].title, u"提示");
  EXPECT_EQ(m_view.Boxes()[0].text,
            u"检测到您的电脑缺少VC++组件，建议点击确认并安装支持组件，以保证游戏能正常运行！！");
  // Cancelling stores 1 in the cache file, and the game still starts without the switch.
  EXPECT_EQ(ReadCacheInt(kVcCacheSection, kVcCacheKey), 1);
  EXPECT_EQ(ProgramStarts(), (std::vector<std::string>{"StartProgram ..\\client\\Gearhollow.exe  | ..\\client"}));
  // The log file is expected in code page 936, so the searched text is converted before the
  // search.
  EXPECT_NE(qmtest::ReadFile("Launch.log").find(platform::Utf8ToCp936("]: 状态333\n")), std::string::npos);

  // The next start does not ask again.
  RecordingView view;
  // A fresh view and controller read the same cache file, which now holds 1, so the start shows no
  // box.
  RecordingBackend backend;
  LauncherController controller(view, backend);
  controller.OnCommand(IDC_START_BUTTON);
  controller.Starter().WaitForStartThread();
  EXPECT_TRUE(view.Boxes().empty());
  EXPECT_EQ(view.closed, 1);

  // Clearing the temporary folder brings the question back.
  fs::remove(platform::NativePath(platform::Utf16ToCp936(CacheFilePath())));
  RecordingView again;
  LauncherController third(again, backend);
  third.OnCommand(IDC_START_BUTTON);
  third.Starter().WaitForStartThread();
  EXPECT_EQ(again.Boxes().size(), 1u);
}

TEST_F(MainWindowStart, AcceptingTheRuntimeRunsItsInstallerAndWaitsBeforeTheGame) {
  // Confirming runs the installer from the current directory with a 120000 ms time-out. This
  // happens before the game starts, and the cache then holds 0.
  m_view.Answer({kBoxConfirm});
  Click();
  auto starts = ProgramStarts();
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], "RunProgramAndWait vcredist.exe | " + platform::CurrentDirectory() + " | 120000");
  EXPECT_EQ(starts[1], "StartProgram ..\\client\\Gearhollow.exe  | ..\\client");
  EXPECT_EQ(ReadCacheInt(kVcCacheSection, kVcCacheKey), 0);
}

TEST_F(MainWindowStart, AFailedStartReportsTheErrorShowsItAndCloses) {
  AddUninstallEntry("{B2}", "Microsoft Visual C++ 2013 Redistributable (x64)");
  // With programStarts false, the backend writes programError into the caller's error code. The
  // controller reports that code as the text "2".
  m_backend.programStarts = false;
  m_backend.programError = 2;
  Click();
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_GameStartError", u"2", D::Async}}));
  EXPECT_EQ(Status(), u"启动游戏失败了！！！请稍后重试");
  ASSERT_EQ(m_view.Boxes().size(), 1u);
  EXPECT_EQ(m_view.Boxes()[0].text, u"启动游戏失败了！！！请稍后重试");
  EXPECT_EQ(m_view.closed, 1);
}

TEST_F(MainWindowStart, ASecondClickWhileStartingStartsNothingMore) {
  AddUninstallEntry("{B2}", "Microsoft Visual C++ 2013 Redistributable (x64)");
  // Both commands are issued before waiting for the start thread, so the second arrives while the
  // first start is still in progress.
  m_controller.OnCommand(IDC_START_BUTTON);
  m_controller.OnCommand(IDC_START_BUTTON);
  m_controller.Starter().WaitForStartThread();
  EXPECT_EQ(ProgramStarts().size(), 1u);
}

class MainWindowCommands : public MainWindowLogic {};

TEST_F(MainWindowCommands, CloseWhenReadyAsksAndClosesOnlyOnConfirm) {
  BecomeReady();
  // The answers are consumed in order. The first close is cancelled and nothing closes. The second
  // close is confirmed and the window closes.
  m_view.Answer({kBoxCancel, kBoxConfirm});
  m_controller.OnCommand(IDC_CLOSE_BUTTON);
  EXPECT_EQ(m_view.closed, 0);
  m_controller.OnCommand(IDC_CLOSE_BUTTON);
  EXPECT_EQ(m_view.closed, 1);
  auto boxes = m_view.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, u"提示");
  EXPECT_EQ(boxes[0].text, u"\r\n是否确认退出?");
  EXPECT_EQ(boxes[0].layout, kBoxLayoutStandard);
}

TEST_F(MainWindowCommands, CloseWhileBusyOffersExitOrTheTray) {
  // A started download makes the controller busy, so closing offers exit or the tray in the exit
  // layout.
  Send(NM_GAME_PATCH_DOWNLOAD_START);
  m_view.Answer({kBoxTray});
  m_controller.OnCommand(IDC_CLOSE_BUTTON);
  EXPECT_EQ(m_view.hidden, 1);
  EXPECT_EQ(m_view.closed, 0);
  ASSERT_EQ(m_view.Boxes().size(), 1u);
  EXPECT_EQ(m_view.Boxes()[0].text, u"\r\n直接退出会中断游戏资源下载，是否确认退出?");
  EXPECT_EQ(m_view.Boxes()[0].layout, kBoxLayoutExit);
  // A right-button tray notification does not show the window. Only the left button shows it
  // again.
  m_controller.OnTrayNotify(kTrayRightButtonDown);
  EXPECT_EQ(m_view.shown, 0);
  m_controller.OnTrayNotify(kTrayLeftButtonDown);
  EXPECT_EQ(m_view.shown, 1);
  m_view.Answer({kBoxExit});
  m_controller.OnCommand(IDC_CLOSE_BUTTON);
  EXPECT_EQ(m_view.closed, 1);
}

TEST_F(MainWindowCommands, RepairDuringThePackageInstallIsRefused) {
  // There is no GameInfo.ini beside the launcher folder, so this notification starts the install.
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);  // no game: install
  // The records are cleared so that any backend call from the repair command would show up. The
  // default answer confirms any box.
  m_backend.calls.clear();
  m_view.defaultAnswer = kBoxConfirm;
  m_controller.OnCommand(CMD_REPAIR);
  ASSERT_EQ(m_view.Boxes().size(), 1u);
  EXPECT_EQ(m_view.Boxes()[0].title, u"修复提示");
  EXPECT_EQ(m_view.Boxes()[0].text, u"当前正在下载客户端，无法使用修复功能，请下载完成后使用");
  EXPECT_TRUE(m_backend.Calls().empty());
  EXPECT_EQ(m_controller.Operation(), OP_GAME_INSTALL);
}

TEST_F(MainWindowCommands, RepairAsksInTheRepairLayoutAndStartsTheRepair) {
  BecomeReady();
  // A cancelled repair question starts nothing. The confirmed one starts the repair with the
  // repair URL from the fixture's launcher.ini.
  m_view.Answer({kBoxCancel});
  m_controller.OnCommand(CMD_REPAIR);
  EXPECT_TRUE(m_backend.Calls().empty());
  m_view.Answer({kBoxConfirm});
  m_controller.OnCommand(CMD_REPAIR);
  auto boxes = m_view.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].layout, kBoxLayoutRepair);
  EXPECT_EQ(boxes[1].text, u"您可以通过下面的“确定”按钮尝试解决客户端错误。\r\n客户端恢复可能需要一段时间，请稍候。");
  EXPECT_EQ(m_backend.Calls(), (std::vector<std::string>{"StartGameRepair http://repair.test/GH"}));
  EXPECT_EQ(m_controller.Operation(), OP_GAME_REPAIR);
}

// The one downloader is in use: the confirmed repair is refused with a notice, and the update
// goes on.
TEST_F(MainWindowCommands, RepairWhileAProcedureTransfersIsRefused) {
  // The download start makes the operation an update, and busy makes ProcedureBusy report true.
  Send(NM_GAME_PATCH_DOWNLOAD_START);
  m_backend.busy = true;
  m_view.Answer({kBoxConfirm});
  m_controller.OnCommand(CMD_REPAIR);
  EXPECT_TRUE(m_backend.Calls().empty());
  // The first box is the confirmed repair question, and the second is the refusal shown
  // afterwards.
  ASSERT_EQ(m_view.Boxes().size(), 2u);
  EXPECT_EQ(m_view.Boxes()[1].title, u"修复提示");
  EXPECT_EQ(m_view.Boxes()[1].text, u"当前正在更新，无法使用修复功能，请更新完成后使用");
  EXPECT_EQ(m_view.Boxes()[1].layout, kBoxLayoutStandard);
  EXPECT_EQ(m_controller.Operation(), OP_GAME_UPDATE);
}

TEST_F(MainWindowCommands, ClearingTheCacheTwiceSucceedsThenFails) {
  // The cache folder lies under the parent of XDG_CONFIG_HOME. A nested file is created so that
  // deleting the folder means deleting a whole tree.
  std::string native = platform::NativePath(LocalCacheFolder());
  // The roaming folder is $XDG_CONFIG_HOME: the cache sits beside it.
  EXPECT_EQ(native, (fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "LocalLow/Unity/Orvex_铁原").string());
  fs::create_directories(native + "/sub");
  qmtest::WriteFile(native + "/sub/shader.cache", "x");

  m_view.Answer({kBoxCancel});
  m_controller.OnCommand(CMD_CLEAR_CACHE);
  EXPECT_TRUE(fs::exists(native));
  ASSERT_EQ(m_view.Boxes().size(), 1u);
  EXPECT_EQ(m_view.Boxes()[0].title, u"清理缓存提示");
  EXPECT_EQ(m_view.Boxes()[0].text, u"清理缓存可能会影响游戏体验，请谨慎选择");

  m_view.defaultAnswer = kBoxConfirm;
  m_controller.OnCommand(CMD_CLEAR_CACHE);
  EXPECT_FALSE(fs::exists(native));
  EXPECT_EQ(m_view.Boxes().back().text, u"清理完成");
  // The folder is already gone, so the second confirmed clear reports failure.
  m_controller.OnCommand(CMD_CLEAR_CACHE);
  EXPECT_EQ(m_view.Boxes().back().text, u"清理失败");
}

TEST_F(MainWindowCommands, PagesOpenWithTheDefaultHandler) {
  EXPECT_TRUE(m_controller.OnCommand(CMD_STORE_PAGE));
  // CMD_MESSENGER is handled, so it returns true, but it records no OpenPage call and shows no
  // box.
  EXPECT_TRUE(m_controller.OnCommand(CMD_COMMUNITY_PAGE));
  EXPECT_TRUE(m_controller.OnCommand(CMD_MESSENGER));
  // A command id the controller does not handle returns false.
  EXPECT_FALSE(m_controller.OnCommand(4711));
  EXPECT_EQ(m_backend.Calls(), (std::vector<std::string>{std::string("OpenPage ") + QM_STORE_PAGE_URL,
                                                         std::string("OpenPage ") + QM_COMMUNITY_PAGE_URL}));
  EXPECT_TRUE(m_view.Boxes().empty());
}

}  // namespace
