// The main window's flow: which procedure runs next, which event goes out with which delivery,
// the status texts and the failure prompts.
#include <regex>

#include "MainWindowFixture.h"
#include "build_config.h"
#include "common/base/LaunchLog.h"
#include "platform/codepage.h"
#include "platform/process.h"

namespace {

using D = EventDelivery;

// Records the strings as the process command line, with argc taken from the vector's size. The
// const_cast is only there to fit the char** parameter. The tests below show the -repaire flag
// changing what the controller starts after its self patch.
void SetCommandLine(std::vector<const char*> args) {
  platform::RecordCommandLine(static_cast<int>(args.size()), const_cast<char**>(args.data()));
}

// Each test starts from a command line without -repaire. Tests that need the flag set it again
// before OnInitDialog, because the controller reacts to it from then on.
class MainWindowFlow : public MainWindowLogic {
 protected:
  void SetUp() override { SetCommandLine({"VIVadaru.vuv", "-runbin"}); }
};

// OnInitDialog's argument reaches the backend in decimal: 0x4242 becomes "InitProcedures 16962".
TEST_F(MainWindowFlow, InitialisationReportsTheStartAndStartsTheSelfPatch) {
  m_view.labels[IDC_STATUS] = u"old";
  m_controller.OnInitDialog(0x4242);
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_LauncherStart", u"", D::Async}}));
  EXPECT_EQ(m_backend.Calls(), (std::vector<std::string>{"InitProcedures 16962", "StartSelfPatch"}));
  // Walks the whole inclusive label range, so the preset "old" status must also be emptied.
  // Streaming the id names the label that failed.
  for (int id = IDC_FIRST_LABEL; id <= IDC_LAST_LABEL; ++id) EXPECT_EQ(m_view.Label(id), u"") << id;
  EXPECT_EQ(m_controller.Operation(), OP_SELF_UPDATE);
  EXPECT_FALSE(m_view.startEnabled);
}

TEST_F(MainWindowFlow, SelfPatchStartClearsTheTextsAndSaysItChecks) {
  m_view.labels[IDC_CURRENT_VERSION] = u"1.0";
  // Unlike the Async start event of OnInitDialog, this event and the failures below use Wait
  // delivery.
  Send(NM_LAUNCHER_SELF_PATCH_START);
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_UpdateSelfStart", u"", D::Wait}}));
  EXPECT_EQ(m_view.Label(IDC_CURRENT_VERSION), u"");
  EXPECT_EQ(Status(), u"正在检查版本更新.......");
}

// The same status, box title and box text are expected for all eight reasons. Only the event
// parameter differs, and the window closes whether the box is confirmed or cancelled.
TEST_F(MainWindowFlow, SelfPatchFailuresReportTheReasonAndCloseWhateverTheAnswer) {
  const std::pair<uint32_t, const char16_t*> rows[] = {
      {NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION, u"down version"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_READ_VERSION, u"read version"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_GAMEINFO, u"down gameinfo"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_CMP_GAMEINFO, u"cmp gameinfo"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_CREATE_DIR, u"create dir"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_RPFILE, u"down rpfile"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_RPFILE, u"replace rpfile"},
      {NM_LAUNCHER_SELF_PATCH_FAIL_REPLACE_GAMEINFO, u"replace gameinfo"},
  };
  // Flips the answer for each row, so rows 1, 3, 5 and 7 confirm and the others cancel. Each
  // answer is therefore covered four times, and both must end with one close.
  int answer = kBoxConfirm;
  for (const auto& [message, reason] : rows) {
    // A fresh view, backend and controller per row keep Boxes() and the closed count at this row's
    // values. Without them the second row would see two boxes.
    RecordingView view;
    RecordingBackend backend;
    LauncherController controller(view, backend);
    view.defaultAnswer = answer;
    answer = answer == kBoxConfirm ? kBoxCancel : kBoxConfirm;
    controller.OnNotification(message, 0, 0);
    EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{"LE_UpdateSelfFail", reason, D::Wait}})) << message;
    EXPECT_EQ(view.Label(IDC_STATUS), u"检查版本更新失败！！！");
    ASSERT_EQ(view.Boxes().size(), 1u);
    EXPECT_EQ(view.Boxes()[0].title, u"提示");
    EXPECT_EQ(view.Boxes()[0].text, u"检查版本更新失败！！！请稍后重试");
    EXPECT_EQ(view.closed, 1) << message;
    // Neither answer starts a procedure after a self-patch failure.
    EXPECT_TRUE(backend.Calls().empty());
  }
}

TEST_F(MainWindowFlow, WithoutAGameTheInstallFromPackagesStartsAndTheRepairFlagIsNotLookedAt) {
  // The flag is given, yet without a game no repair question is asked and the install runs
  // instead.
  SetCommandLine({"VIVadaru.vuv", "-runbin", "-repaire"});
  m_controller.OnInitDialog(1);
  // Drops the start event and the two OnInitDialog calls, so only the reaction to NONEED is
  // compared.
  ClearRecords();
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_UpdateSelfNoNeed", u"", D::Wait},
                                                            {"LE_InstallWithMode", u"compression", D::Wait}}));
  EXPECT_EQ(m_backend.Calls(), (std::vector<std::string>{"StartGameInstall http://install.test/GH"}));
  EXPECT_EQ(m_controller.Operation(), OP_GAME_INSTALL);
  EXPECT_TRUE(m_view.Boxes().empty());
}

TEST_F(MainWindowFlow, WithAGameTheUpdateCheckStarts) {
  // With a game present, the same NONEED that installs in the test above starts the patch
  // procedure instead.
  InstallGame();
  m_view.labels[IDC_COUNTER] = u"3/4";
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  EXPECT_EQ(m_backend.Calls(), (std::vector<std::string>{"StartGamePatch http://update.test/GH"}));
  EXPECT_EQ(m_controller.Operation(), OP_GAME_UPDATE);
  EXPECT_EQ(Status(), u"正在检查版本更新.......");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"");
}

TEST_F(MainWindowFlow, MissingUrlKeysFallBackToTheUpdateServerBase) {
  InstallGame();
  // An empty launcher.ini has no URL keys, so the patch URL becomes QM_UPDATE_SERVER_BASE from
  // build_config.h.
  qmtest::WriteFile("./launcher.ini", "");
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  EXPECT_EQ(LastCall(), std::string("StartGamePatch ") + QM_UPDATE_SERVER_BASE);
}

TEST_F(MainWindowFlow, RepairFlagAsksFirstConfirmRepairsCancelCloses) {
  SetCommandLine({"VIVadaru.vuv", "-runbin", "-repaire"});
  InstallGame();
  m_controller.OnInitDialog(1);
  ClearRecords();
  // Supplies the answer for the repair question that NONEED raises.
  m_view.Answer({kBoxConfirm});
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  ASSERT_EQ(m_view.Boxes().size(), 1u);
  EXPECT_EQ(m_view.Boxes()[0].text, u"是否要进行游戏修复");
  EXPECT_EQ(m_backend.Calls(), (std::vector<std::string>{"StartGameRepair http://repair.test/GH"}));
  EXPECT_EQ(m_controller.Operation(), OP_GAME_REPAIR);

  // The second controller uses the same command line and game as the first. With cancel, its only
  // calls are the two from OnInitDialog, so refusing the repair starts nothing and closes the
  // window.
  RecordingView view;
  RecordingBackend backend;
  LauncherController controller(view, backend);
  controller.OnInitDialog(1);
  view.defaultAnswer = kBoxCancel;
  controller.OnNotification(NM_LAUNCHER_SELF_PATCH_NONEED, 0, 0);
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"InitProcedures 1", "StartSelfPatch"}));
}

// The restart passes the -repaire flag on to the started program. The NM_LAUNCHER_SELF_PATCH_DONE
// log line is written once before the start and once more after it.
TEST_F(MainWindowFlow, SelfPatchDoneRestartsTheLauncherBetweenTwoLogLinesAndCloses) {
  SetCommandLine({"VIVadaru.vuv", "-runbin", "-repaire"});
  m_controller.OnInitDialog(1);
  ClearRecords();
  Send(NM_LAUNCHER_SELF_PATCH_DONE);
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_UpdateSelfSuccess", u"", D::Wait}}));
  EXPECT_EQ(m_view.progressPos, 100);
  ASSERT_EQ(m_backend.Calls().size(), 1u);
  // rfind with position 0 can only match at the start, so a result of 0 is a prefix test. Whatever
  // follows "| " is not checked.
  EXPECT_EQ(m_backend.Calls()[0].rfind("StartProgram QMLauncher.exe -repaire | ", 0), 0u) << m_backend.Calls()[0];
  EXPECT_EQ(m_view.closed, 1);
  // Counts the log lines that end in "]: NM_LAUNCHER_SELF_PATCH_DONE". The escaped bracket keeps
  // the regex from opening a character class.
  auto count = [](const std::string& log) {
    std::regex line(R"(\]: NM_LAUNCHER_SELF_PATCH_DONE\n)");
    return std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator());
  };
  // The backend copies the log when StartProgram runs; one line there and two in the file at the
  // end place the start between the two writes.
  EXPECT_EQ(count(m_backend.logAtProgramStart), 1);
  EXPECT_EQ(count(qmtest::ReadFile("Launch.log")), 2);
}

TEST_F(MainWindowFlow, GamePatchStatusNotifications) {
  struct Row {
    uint32_t message;
    const char16_t* status;
    const char* event;
  } rows[] = {
      {NM_GAME_PATCH_START, u"开始检测游戏更新......", "LE_GameCheckUpdate"},
      {NM_GAME_PATCH_UPDATING, u"正在进行游戏更新......", nullptr},
      {NM_GAME_PATCH_DOWNLOAD_START, u"正在下载游戏更新文件...", "LE_StartGamePatch"},
  };
  // Clearing per row keeps the events compared to those of this one notification. UPDATING sends
  // none, so its expected list stays empty.
  for (const Row& row : rows) {
    ClearRecords();
    Send(row.message);
    EXPECT_EQ(Status(), row.status);
    std::vector<RecordedEvent> expected;
    if (row.event) expected.push_back({row.event, u"", D::Wait});
    EXPECT_EQ(m_backend.Events(), expected) << row.message;
  }
  // None of the three notifications leaves the update operation.
  EXPECT_EQ(m_controller.Operation(), OP_GAME_UPDATE);
}

TEST_F(MainWindowFlow, GamePatchFailuresOfferARepairOrOnlyReport) {
  // The offer text ends with QM_SERVICE_PHONE, converted from UTF-8 so it can be compared with the
  // box's UTF-16 text.
  const std::u16string offer =
      u"游戏更新失败了，您可尝试进行客户端修复解决更新异常问题，修复过程肯能持续较长时间，请您耐心等待。"
      u"如果仍然无法解决，请联系客服QQ：" +
      platform::Utf8ToUtf16(QM_SERVICE_PHONE);
  struct Row {
    uint32_t message;
    const char16_t* reason;
    bool offersRepair;
  } rows[] = {
      {NM_GAME_PATCH_FAIL_CHECK_GAMEINFO, u"check gameinfo", true},
      {NM_GAME_PATCH_FAIL_CREATE_DIR, u"create dir", true},
      {NM_GAME_PATCH_FAIL_PATCH_FILE, u"patch file", true},
      {NM_GAME_PATCH_FAIL_ANALY_FILE, u"analy file", true},
      {NM_GAME_PATCH_FAIL_FILE_UPDATE, u"file update", true},
      {NM_GAME_PATCH_FAIL_CLIENT_VERSION, u"client version", false},
      {NM_GAME_PATCH_FAIL_GAME_RUNNING, u"game running", false},
      {NM_GAME_PATCH_FAIL_DOWN_PATCHFILE, u"down patchfile", false},
  };
  // Each row runs with both answers on a fresh controller. Five rows offer a repair and three only
  // report.
  for (const Row& row : rows) {
    for (int answer : {kBoxConfirm, kBoxCancel}) {
      RecordingView view;
      RecordingBackend backend;
      LauncherController controller(view, backend);
      // These two notifications put the controller into the update operation. They also set the
      // status text that the report-only rows must leave in place.
      controller.OnNotification(NM_GAME_PATCH_DOWNLOAD_START, 0, 0);
      controller.OnNotification(NM_GAME_PATCH_UPDATING, 0, 0);
      // Only the failure's own event is compared. The notifications before it also produced
      // events.
      backend.events.clear();
      view.defaultAnswer = answer;
      controller.OnNotification(row.message, 0, 0);
      // Labels every expectation that follows in this iteration with the message.
      SCOPED_TRACE(row.message);
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{"LE_GamePatchFail", row.reason, D::Wait}}));
      EXPECT_FALSE(view.startEnabled);
      // The report-only rows show no box, call nothing, keep the window open and leave the status
      // and operation as they were.
      if (!row.offersRepair) {
        EXPECT_TRUE(view.Boxes().empty());
        EXPECT_TRUE(backend.Calls().empty());
        EXPECT_EQ(view.closed, 0);
        EXPECT_EQ(view.Label(IDC_STATUS), u"正在进行游戏更新......");
        EXPECT_EQ(controller.Operation(), OP_GAME_UPDATE);
        continue;
      }
      EXPECT_EQ(view.Label(IDC_STATUS), u"检查版本更新失败！！！");
      ASSERT_EQ(view.Boxes().size(), 1u);
      EXPECT_EQ(view.Boxes()[0].text, offer);
      // Confirming starts the repair from the repair URL and keeps the window open. Cancelling
      // starts nothing and closes it.
      if (answer == kBoxConfirm) {
        EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"StartGameRepair http://repair.test/GH"}));
        EXPECT_EQ(controller.Operation(), OP_GAME_REPAIR);
        EXPECT_EQ(view.closed, 0);
      } else {
        EXPECT_TRUE(backend.Calls().empty());
        EXPECT_EQ(view.closed, 1);
      }
    }
  }
}

TEST_F(MainWindowFlow, UpdateCurrentOrDoneMakesTheWindowReady) {
  // NONEED and DONE lead to the same state and even the same event name, LE_GamePatchNoNeed, sent
  // Async.
  for (uint32_t message : {NM_GAME_PATCH_NONEED, NM_GAME_PATCH_DONE}) {
    RecordingView view;
    RecordingBackend backend;
    LauncherController controller(view, backend);
    view.labels[IDC_SPEED_CAPTION] = u"下载速度:";
    view.labels[IDC_SPEED] = u"1.5MB/s";
    controller.OnNotification(message, 0, 0);
    EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{"LE_GamePatchNoNeed", u"", D::Async}}));
    EXPECT_EQ(view.Label(IDC_STATUS), u"游戏更新完成...");
    EXPECT_EQ(view.Label(IDC_SPEED_CAPTION), u"");
    EXPECT_EQ(view.Label(IDC_SPEED), u"");
    EXPECT_TRUE(view.startEnabled);
    EXPECT_EQ(controller.Operation(), OP_READY);
  }
}

// The repair results in the two operations that run the repair procedure.
TEST_F(MainWindowFlow, RepairNotificationsReportByOperation) {
  // Lists the event names for start, failure, nothing-to-do and success, plus the status shown at
  // the start, for each of the two operations.
  struct Variant {
    bool installByRepair;
    const char *start, *fail, *noNeed, *success;
    const char16_t* status;
  } variants[] = {
      {false, "LE_StartRepire", "LE_GameRepaireFail", "LE_GameRepaireNoneed", "LE_GameRepaireSuccess",
       u"正在修复游戏版本......."},
      {true, "LE_StartRPInstall", "LE_RPInstallFail", "LE_RPInstallNoneed", "LE_RPInstallSuccess",
       u"下载器启动中......."},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.start);
    // Up to the repair's start notification.
    auto prepare = [&](RecordingView& view, LauncherController& controller) {
      // Without a game, NONEED starts the install. An unpack failure confirmed with yes then
      // switches to the repair-based install (see AnUnpackFailureOffersTheFileByFileInstall). The
      // other path first becomes ready, then the repair command is confirmed.
      if (v.installByRepair) {
        controller.OnNotification(NM_LAUNCHER_SELF_PATCH_NONEED, 0, 0);
        view.Answer({kBoxConfirm});
        controller.OnNotification(NM_INSTALL_PAGE_UNZIP_FAIL, 0, 8);
      } else {
        controller.OnNotification(NM_GAME_PATCH_NONEED, 0, 0);
        view.Answer({kBoxConfirm});
        controller.OnCommand(CMD_REPAIR);
      }
    };
    // Reaches the repair's started state, then clears events, calls and the confirmation box. Each
    // case below then compares only the effect of its own notification.
    auto enter = [&](RecordingView& view, RecordingBackend& backend, LauncherController& controller) {
      prepare(view, controller);
      controller.OnNotification(NM_GAME_REPAIR_START, 0, 0);
      backend.events.clear();
      backend.calls.clear();
      view.boxes.clear();
    };
    {  // the start: texts cleared, the start button off during a game repair
      RecordingView view;
      RecordingBackend backend;
      LauncherController controller(view, backend);
      prepare(view, controller);
      // On the game-repair path the window was ready before the start, so the start button must go
      // from on to off.
      bool enabledBefore = view.startEnabled;
      backend.events.clear();
      view.labels[IDC_NEW_VERSION] = u"2.0";
      controller.OnNotification(NM_GAME_REPAIR_START, 0, 0);
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{v.start, u"", D::Async}}));
      EXPECT_EQ(view.Label(IDC_NEW_VERSION), u"");
      EXPECT_EQ(view.Label(IDC_STATUS), v.status);
      EXPECT_EQ(controller.Operation(), v.installByRepair ? OP_INSTALL_BY_REPAIR : OP_GAME_REPAIR);
      // The install-by-repair path never reached the ready state, so there is no enabled button to
      // compare.
      if (!v.installByRepair) {
        EXPECT_TRUE(enabledBefore);
        EXPECT_FALSE(view.startEnabled);
      }
    }
    {  // a failure: event, box, close
      RecordingView view;
      RecordingBackend backend;
      LauncherController controller(view, backend);
      enter(view, backend, controller);
      controller.OnNotification(NM_GAME_REPAIR_FAIL_DOWN_RPFILE, 0, 0);
      // Repair failures are sent Async, while the install and patch failures in this file use
      // Wait.
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{v.fail, u"down rpfile", D::Async}}));
      EXPECT_EQ(view.Label(IDC_STATUS), u"游戏修复失败！！！");
      ASSERT_EQ(view.Boxes().size(), 1u);
      EXPECT_EQ(view.Boxes()[0].text, u"游戏修复失败！！！请稍后重试");
      EXPECT_EQ(view.closed, 1);
    }
    {  // nothing to repair: ready, status kept
      RecordingView view;
      RecordingBackend backend;
      LauncherController controller(view, backend);
      enter(view, backend, controller);
      controller.OnNotification(NM_GAME_REPAIR_NONEED, 0, 0);
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{v.noNeed, u"", D::Async}}));
      // The status keeps the start text shown for this operation rather than switching to a done
      // text.
      EXPECT_EQ(view.Label(IDC_STATUS), v.status);
      EXPECT_TRUE(view.startEnabled);
      EXPECT_EQ(controller.Operation(), OP_READY);
    }
    {  // done: the update check runs again; the start button waits for it
      RecordingView view;
      RecordingBackend backend;
      LauncherController controller(view, backend);
      enter(view, backend, controller);
      controller.OnNotification(NM_GAME_REPAIR_DONE, 0, 0);
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{v.success, u"", D::Async}}));
      EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"StartGamePatch http://update.test/GH"}));
      EXPECT_EQ(controller.Operation(), OP_GAME_UPDATE);
      EXPECT_FALSE(view.startEnabled);
      // Neither prepare nor enter sends NM_LAUNCHER_SELF_PATCH_DONE, yet this line must be in
      // Launch.log after the repair is done.
      EXPECT_NE(qmtest::ReadFile("Launch.log").find("]: NM_LAUNCHER_SELF_PATCH_DONE\n"), std::string::npos);
    }
  }
}

TEST_F(MainWindowFlow, InstallStartAndUnpackingThenTheUpdateCheck) {
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  ClearRecords();
  Send(NM_GAME_INSTALL_START);
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_StartCPInstall", u"", D::Async}}));
  EXPECT_EQ(Status(), u"下载器启动中.......");
  Send(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
  Send(NM_INSTALL_PAGE_START);
  EXPECT_EQ(Status(), u"正在解压游戏包体中.......");
  // The download begin starts the timer with a 1000 interval and the unpack start stops it, each
  // logged with the same timer id.
  EXPECT_EQ(m_view.timerCalls, (std::vector<std::string>{"start 512521 1000", "stop 512521"}));
  // A total of 3 shows the counter at 1/3, so the shown index starts at one before any index
  // arrives.
  SendCount(NM_INSTALL_PAGE_COUNT, 3);
  EXPECT_EQ(m_view.Label(IDC_COUNTER_CAPTION), u"解压文件:");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/3");
  Send(NM_INSTALL_PAGE_UNZIP);
  Send(NM_INSTALL_PAGE_INDEX, 0, 2);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"2/3");
  m_backend.events.clear();
  Send(NM_INSTALL_PAGE_DONE);
  // The finished unpack reports success and starts the patch check from the update URL.
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_InstallSuccess", u"", D::Wait}}));
  EXPECT_EQ(LastCall(), "StartGamePatch http://update.test/GH");
  EXPECT_EQ(m_controller.Operation(), OP_GAME_UPDATE);
  m_backend.events.clear();
  Send(NM_GAME_INSTALL_DONE);
  // The install's own done notice adds no event. LastCall still being the patch start shows no
  // other call came after it.
  EXPECT_TRUE(m_backend.Events().empty());
  EXPECT_EQ(LastCall(), "StartGamePatch http://update.test/GH");
}

TEST_F(MainWindowFlow, AMissingPackageIsReportedOnly) {
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  ClearRecords();
  // The lParam of 2 does not change the reason text. A missing package raises no prompt.
  Send(NM_INSTALL_PAGE_MISSING, 0, 2);
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_InstallByCPFail", u"file notexist", D::Wait}}));
  EXPECT_TRUE(m_view.Boxes().empty());
}

TEST_F(MainWindowFlow, AnUnpackFailureOffersTheFileByFileInstall) {
  for (int answer : {kBoxConfirm, kBoxCancel}) {
    RecordingView view;
    RecordingBackend backend;
    LauncherController controller(view, backend);
    controller.OnNotification(NM_LAUNCHER_SELF_PATCH_NONEED, 0, 0);
    backend.events.clear();
    backend.calls.clear();
    view.defaultAnswer = answer;
    // The unpack failure carries lParam 8 and is reported as "unzip pageinner".
    controller.OnNotification(NM_INSTALL_PAGE_UNZIP_FAIL, 0, 8);
    EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{"LE_InstallByCPFail", u"unzip pageinner", D::Wait}}));
    EXPECT_EQ(view.Label(IDC_STATUS), u"游戏安装失败了！！！");
    ASSERT_EQ(view.Boxes().size(), 1u);
    EXPECT_EQ(view.Boxes()[0].text, u"游戏安装失败了，是否要进行游戏备用下载模式？");
    if (answer == kBoxConfirm) {
      EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"StartGameRepair http://repair.test/GH"}));
      // The repair procedure started here runs as OP_INSTALL_BY_REPAIR, not OP_GAME_REPAIR.
      EXPECT_EQ(controller.Operation(), OP_INSTALL_BY_REPAIR);
      // The install worker then ends with its unpack result, which only reports.
      backend.events.clear();
      controller.OnNotification(NM_GAME_INSTALL_FAIL_UNZIP_PAGE, 0, 0);
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{"LE_InstallByCPFail", u"unzip page", D::Wait}}));
      // Still one box from before, so the late unpack result raises no new prompt and does not
      // close the window.
      EXPECT_EQ(view.Boxes().size(), 1u);
      EXPECT_EQ(view.closed, 0);
    } else {
      EXPECT_TRUE(backend.Calls().empty());
      EXPECT_EQ(view.closed, 1);
    }
  }
}

TEST_F(MainWindowFlow, OtherInstallFailuresReportAndOfferToRetryOrClose) {
  // stopsTimer tells whether the failure must stop the remaining-time timer. Both version failures
  // leave it running.
  struct Row {
    uint32_t message;
    const char16_t* reason;
    bool stopsTimer;
  } rows[] = {
      {NM_GAME_INSTALL_FAIL_DOWN_VERSION, u"down Verion", false},
      {NM_GAME_INSTALL_FAIL_READ_VERSION, u"read Verion", false},
      {NM_GAME_INSTALL_FAIL_DOWN_PAGE, u"down page", true},
      {NM_GAME_INSTALL_FAIL_CREATE_DIR, u"Create Dir", true},
      {NM_GAME_INSTALL_FAIL_DOWN_INI, u"down ini", true},
      {NM_GAME_INSTALL_FAIL_GET_FILESIZE, u"get filesize", true},
      {NM_GAME_INSTALL_FAIL_ANALY_INFO, u"anayl info", true},
  };
  for (const Row& row : rows) {
    for (int answer : {kBoxConfirm, kBoxCancel}) {
      SCOPED_TRACE(row.message);
      RecordingView view;
      RecordingBackend backend;
      LauncherController controller(view, backend);
      controller.OnNotification(NM_LAUNCHER_SELF_PATCH_NONEED, 0, 0);
      // Starts the timer, so timerCalls is not empty when back() is read below.
      controller.OnNotification(NM_GAME_INSTALL_DOWNLOAD_BEGIN, 0, 0);
      backend.events.clear();
      backend.calls.clear();
      view.defaultAnswer = answer;
      controller.OnNotification(row.message, 0, 0);
      EXPECT_EQ(backend.Events(), (std::vector<RecordedEvent>{{"LE_InstallByCPFail", row.reason, D::Wait}}));
      // For rows that do not stop the timer, the last call stays the start logged by the download
      // begin.
      EXPECT_EQ(view.timerCalls.back() == "stop 512521", row.stopsTimer);
      ASSERT_EQ(view.Boxes().size(), 1u);
      EXPECT_EQ(view.Boxes()[0].title, u"提示");
      EXPECT_EQ(view.Label(IDC_STATUS), u"游戏安装失败了！！！");
      if (answer == kBoxConfirm) {
        // Confirming retries the install from the install URL instead of closing the window.
        EXPECT_EQ(backend.Calls(), (std::vector<std::string>{"StartGameInstall http://install.test/GH"}));
        EXPECT_EQ(view.closed, 0);
        EXPECT_EQ(controller.Operation(), OP_GAME_INSTALL);
        // The retried download shows its remaining time again.
        controller.OnNotification(NM_GAME_INSTALL_DOWNLOAD_BEGIN, 0, 0);
        // The retry starts the timer again, even though it started once in this run.
        EXPECT_EQ(view.timerCalls.back(), "start 512521 1000");
      } else {
        EXPECT_TRUE(backend.Calls().empty());
        EXPECT_EQ(view.closed, 1);
      }
    }
  }
}

TEST_F(MainWindowFlow, UserCancelOfTheInstallIsReportedOnly) {
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  ClearRecords();
  Send(NM_GAME_INSTALL_USER_CANCEL);
  // The reason is sent, but no prompt is shown and the window stays open.
  EXPECT_EQ(m_backend.Events(), (std::vector<RecordedEvent>{{"LE_InstallByCPFail", u"user cancel", D::Wait}}));
  EXPECT_TRUE(m_view.Boxes().empty());
  EXPECT_EQ(m_view.closed, 0);
}

TEST_F(MainWindowFlow, ARefusedRepairStartKeepsTheOperationTheWindowFollowed) {
  // BecomeReady comes from the fixture; its result is an enabled start button and OP_READY.
  BecomeReady();
  m_backend.startResult = false;  // for example the user kept the running client
  m_view.Answer({kBoxConfirm});
  m_controller.OnCommand(CMD_REPAIR);
  // The repair start is still attempted and recorded. Only its false result keeps the operation
  // and the button as they were.
  EXPECT_EQ(LastCall(), "StartGameRepair http://repair.test/GH");
  EXPECT_EQ(m_controller.Operation(), OP_READY);
  EXPECT_TRUE(m_view.startEnabled);
}

TEST_F(MainWindowFlow, AFolderAnotherRunHoldsIsSaidAndTheWindowCloses) {
  // Whichever procedure met the other run, the window says why it changes nothing and closes.
  for (uint32_t start : {NM_LAUNCHER_SELF_PATCH_START, NM_GAME_PATCH_START, NM_GAME_REPAIR_START}) {
    RecordingView view;
    RecordingBackend backend;
    LauncherController controller(view, backend);
    controller.OnNotification(start, 0, 0);
    EXPECT_TRUE(controller.OnNotification(NM_UPDATE_FOLDER_BUSY, 0, 0));
    ASSERT_EQ(view.Boxes().size(), 1u);
    EXPECT_NE(view.Boxes()[0].text.find(u"另一个启动器或更新程序正在更新这个游戏"), std::u16string::npos);
    EXPECT_EQ(view.closed, 1);
    // Closing after the busy notice starts no procedure.
    EXPECT_TRUE(backend.Calls().empty());
  }
}

TEST_F(MainWindowFlow, NotificationsAfterTheWindowClosedChangeNothing) {
  // A self-patch failure closes the window, whatever the prompt answers.
  Send(NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION);
  ASSERT_EQ(m_view.closed, 1);
  ClearRecords();
  InstallGame();
  // Even with a game present, the closed window sends no event and makes no call.
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);
  EXPECT_TRUE(m_backend.Calls().empty());
  EXPECT_TRUE(m_backend.Events().empty());
}

TEST_F(MainWindowFlow, UnknownMessagesAreLeftToTheDefaultHandling) {
  // Returning false leaves these messages to the default handling.
  EXPECT_FALSE(m_controller.OnNotification(0x0400, 0, 0));
  EXPECT_FALSE(m_controller.OnNotification(17672, 0, 0));
  // The package-done notice is handled and returns true, even with no install under way.
  EXPECT_TRUE(m_controller.OnNotification(NM_GAME_INSTALL_PACKAGE_DONE, 0, 2));
}

}  // namespace
