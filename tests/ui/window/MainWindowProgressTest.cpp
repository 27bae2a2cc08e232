// Progress texts, bar positions, progress events and the install's remaining time.
#include "MainWindowFixture.h"
#include "launcher/ui/ProgressTexts.h"
#include "platform/codepage.h"

namespace {

using D = EventDelivery;

// RepairStep sends the step as wParam and the file index as lParam. EventParameters collects, in
// order, the parameters of the named events and fails any of them not sent with Wait.
class MainWindowProgress : public MainWindowLogic {
 protected:
  void RepairStep(int step, int index) { Send(NM_REPAIR_FILE_STEP, step, index); }
  std::vector<std::u16string> EventParameters(const std::string& name) {
    std::vector<std::u16string> out;
    for (const RecordedEvent& e : m_backend.Events()) {
      if (e.name == name) {
        EXPECT_EQ(e.delivery, D::Wait) << name;
        out.push_back(e.parameter);
      }
    }
    return out;
  }
};

TEST(ProgressTexts, RemainingTimeShowsHoursWithoutDays) {
  // 512 s is 8 min 32 s. 3599.9 is cut to 3599, giving 00:59:59. 90000 s is 25 h, and the hours
  // wrap past 24 to 01. Half a second shows as zero.
  EXPECT_EQ(RemainingTimeText(512), u"00:08:32");
  EXPECT_EQ(RemainingTimeText(3599.9), u"00:59:59");
  EXPECT_EQ(RemainingTimeText(90000), u"01:00:00");  // 25 hours
  EXPECT_EQ(RemainingTimeText(0.5), u"00:00:00");
  // Huge inputs must not overflow; they give the same text as 1e15.
  EXPECT_EQ(RemainingTimeText(1e300), RemainingTimeText(1e15));  // no overflow
}

TEST(ProgressTexts, PercentagesOfEmptyTotalsAreZeroAndTheBarStaysInRange) {
  // A zero total gives 0 whatever the part, so no division by zero reaches the text.
  EXPECT_EQ(PercentOf(5, 0), 0);
  EXPECT_EQ(PercentOf(0, 0), 0);
  EXPECT_EQ(PercentOf(1, 8), 12.5);
  EXPECT_EQ(PercentText(PercentOf(0, 0)), u"0.00%");
  struct {
    double percent;
    int bar;
  } bars[] = {{0, 1}, {-3, 1}, {1.99, 1}, {6.25, 6}, {99.99, 99}, {100, 100}, {112.5, 100}, {1e300, 100}};
  for (auto c : bars) EXPECT_EQ(BarPositionOf(c.percent), c.bar) << c.percent;
  EXPECT_EQ(ParseByteText("1073741824.000000"), 1073741824.0);
  // A null pointer or text that is not a number parses as 0.
  EXPECT_EQ(ParseByteText(nullptr), 0);
  EXPECT_EQ(ParseByteText("abc"), 0);
  // 536870912 bytes is 512 × 1048576, shown as "512.0M".
  EXPECT_EQ(SizeText(536870912), "512.0M");
}

TEST_F(MainWindowProgress, RepairRunOfEightFiles) {
  // 8 files of four steps each make 32 steps. Step 2 of file 1 is 2/32 = 6.25 %, bar 6. Step 4 of
  // file 8 is 32/32 = 100 %.
  Send(NM_REPAIR_FILE_COUNT, 8);
  RepairStep(2, 1);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_CAPTION), u"当前进度:");
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"6.25%");
  EXPECT_EQ(m_view.progressPos, 6);
  EXPECT_EQ(m_view.Label(IDC_COUNTER_CAPTION), u"文   件:");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/8");
  RepairStep(4, 8);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"100.00%");
  EXPECT_EQ(m_view.progressPos, 100);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"8/8");
  // A step beyond the count shows the computed value; the bar stays full.
  RepairStep(1, 9);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"103.12%");
  EXPECT_EQ(m_view.progressPos, 100);
}

TEST_F(MainWindowProgress, RepairRunWithoutFilesShowsZero) {
  // With no count, the percentage is 0 and the bar shows its minimum of 1. The counter still shows
  // the index over 0.
  RepairStep(1, 1);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%");
  EXPECT_EQ(m_view.progressPos, 1);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/0");
}

TEST_F(MainWindowProgress, GameRepairProgressEventsComeInStepsOfTenPoints) {
  EnterGameRepair();
  Send(NM_REPAIR_FILE_COUNT, 8);
  for (int file = 1; file <= 3; ++file) {
    for (int step = 1; step <= 4; ++step) RepairStep(step, file);
  }
  // The 32 steps give 3.125 % each. 12.5 is the first value more than ten above 0. LastReported
  // keeps its whole part, 12, so 21.875 is not reported and 25 is, then 37.5.
  EXPECT_EQ(EventParameters("LE_GameRepaireDown"), (std::vector<std::u16string>{u"12.50", u"25.00", u"37.50"}));
  EXPECT_EQ(m_controller.Operations().LastReported(OP_GAME_REPAIR), 37);
}

// A batch of intact files must leave the window as the three notifications of each file would:
// the same counter, status, bar and progress events (here at the first step past each ten points,
// (4i + 1) / 160 printed with two decimals, exact halves to even as printf does).
TEST_F(MainWindowProgress, BatchOfIntactFilesShowsWhatEachFileWouldShow) {
  EnterGameRepair();
  Send(NM_REPAIR_FILE_COUNT, 40);
  std::vector<std::string> paths;
  for (int i = 1; i <= 38; ++i) paths.push_back("client\\data\\f" + std::to_string(i) + ".pak");
  std::vector<const char*> texts;
  for (const std::string& p : paths) texts.push_back(p.c_str());
  // The first batch covers files 1 to 20 and the second files 21 to 38, whose names start at
  // texts.data() + 20. The path strings are kept in paths, because texts only points into them.
  const RepairFilesChecked first{1, 20, texts.data()}, second{21, 18, texts.data() + 20};
  // The batch goes by address in lParam. It lives on this test's stack, so the controller reads it
  // during the Send.
  Send(NM_REPAIR_FILES_CHECKED, 0, reinterpret_cast<platform::LParam>(&first));
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"20/40");
  // Like a single name notice, the status shows only the last file's name after the last
  // backslash.
  EXPECT_EQ(Status(), u"修复文件:  f20.pak");
  // 40 files make 160 steps, and file 20's step 3 is step 79. A batch therefore stops one step
  // short of finishing its last file.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"49.38%");  // file 20, step 3: 79 of 160 steps
  Send(NM_REPAIR_FILES_CHECKED, 0, reinterpret_cast<platform::LParam>(&second));
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"38/40");
  EXPECT_EQ(Status(), u"修复文件:  f38.pak");
  EXPECT_EQ(EventParameters("LE_GameRepaireDown"),
            (std::vector<std::u16string>{u"10.62", u"20.62", u"30.63", u"40.62", u"50.62", u"60.62", u"70.62", u"80.62",
                                         u"90.62"}));
  // A batch of zero files with no names leaves the counter unchanged.
  const RepairFilesChecked empty{39, 0, nullptr};
  Send(NM_REPAIR_FILES_CHECKED, 0, reinterpret_cast<platform::LParam>(&empty));
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"38/40");
}

TEST_F(MainWindowProgress, RepairRunProgressEventFollowsTheOperation) {
  struct Case {
    std::function<void()> enter;
    const char* event;
  } cases[] = {
      {[] {}, "LE_UpdateSelfDown"},
      {[this] { EnterInstallByRepair(); }, "LE_RPInstallDown"},
      {[this] { Send(NM_GAME_PATCH_DOWNLOAD_START); }, "LE_GamePatchDown"},
      {[this] { BecomeReady(); }, nullptr},
  };
  for (const Case& c : cases) {
    c.enter();
    m_backend.events.clear();
    Send(NM_REPAIR_FILE_COUNT, 1);
    // Step 2 of 1 file of four steps is 50.00.
    RepairStep(2, 1);
    std::vector<RecordedEvent> expected;
    if (c.event) expected.push_back({c.event, u"50.00", D::Wait});
    EXPECT_EQ(m_backend.Events(), expected) << (c.event ? c.event : "ready");
  }
}

TEST_F(MainWindowProgress, SettingTheOperationStartsTheReportingAgain) {
  Send(NM_REPAIR_FILE_COUNT, 4);
  // Step 4 of file 2 of 4 files is 8/16 = 50 %.
  RepairStep(4, 2);  // 50 %
  Send(NM_GAME_PATCH_DOWNLOAD_START);
  SendBytes(NM_GAME_PATCH_TOTAL_SIZE, 1000);
  SendBytes(NM_GAME_PATCH_DOWNLOADED_SIZE, 100);
  EXPECT_EQ(EventParameters("LE_UpdateSelfDown"), (std::vector<std::u16string>{u"50.00"}));
  // 100/1000 = 10 % is reported even though it is below the 50 reported earlier. Changing the
  // operation starts the ten-point reporting again.
  EXPECT_EQ(EventParameters("LE_GamePatchDown"), (std::vector<std::u16string>{u"10.00"}));
}

TEST_F(MainWindowProgress, VersionsAndTheirEvents) {
  SendText(NM_VERSION_NEW, "2.0.1");
  EXPECT_EQ(m_view.Label(IDC_NEW_VERSION_CAPTION), u"更新版本:");
  EXPECT_EQ(m_view.Label(IDC_NEW_VERSION), u"2.0.1");
  // An empty current version is shown as the "未知" placeholder, not as an empty label.
  SendText(NM_VERSION_CURRENT, "");
  EXPECT_EQ(m_view.Label(IDC_CURRENT_VERSION_CAPTION), u"当前版本:");
  EXPECT_EQ(m_view.Label(IDC_CURRENT_VERSION), u"未知");
  // Version texts arrive in code page 936 and are shown converted to UTF-16.
  SendText(NM_VERSION_CURRENT, platform::Utf8ToCp936("1.0 测试"));
  EXPECT_EQ(m_view.Label(IDC_CURRENT_VERSION), u"1.0 测试");
  Send(NM_GAME_PATCH_DOWNLOAD_START);
  SendText(NM_VERSION_NEW, "2.0.2");
  EnterGameRepair();
  SendText(NM_VERSION_NEW, "2.0.3");
  Send(NM_GAME_PATCH_NONEED);
  SendText(NM_VERSION_NEW, "2.0.4");  // ready: no event
  EXPECT_EQ(EventParameters("LE_UpdateSelfVersion"), (std::vector<std::u16string>{u"2.0.1"}));
  EXPECT_EQ(EventParameters("LE_GamePatchVersion"), (std::vector<std::u16string>{u"2.0.2"}));
  EXPECT_EQ(EventParameters("LE_GameRepaireVersion"), (std::vector<std::u16string>{u"2.0.3"}));
  // In the ready state no event is sent, but the new version is still kept by Progress().
  EXPECT_EQ(m_controller.Progress().NewVersion(), u"2.0.4");
}

TEST_F(MainWindowProgress, InstallByRepairReportsItsVersion) {
  EnterInstallByRepair();
  // The version event name follows the install-by-repair operation.
  SendText(NM_VERSION_NEW, "3.0");
  EXPECT_EQ(EventParameters("LE_RPInstallVersion"), (std::vector<std::u16string>{u"3.0"}));
}

TEST_F(MainWindowProgress, RepairedFileNameIsThePartAfterTheLastBackslash) {
  SendText(NM_REPAIR_FILE_NAME, "client\\data\\c.dat");
  EXPECT_EQ(Status(), u"修复文件:  c.dat");
  SendText(NM_REPAIR_FILE_NAME, "c.dat");
  EXPECT_EQ(Status(), u"修复文件:  c.dat");
  // A two-byte character whose second byte is the backslash's value is not cut.
  std::string name = "\xD5\x5C.dat";
  // Pins that the converter reads the two bytes as one character, which is what lets the backslash
  // test below mean something.
  ASSERT_EQ(platform::Cp936ToUtf16(name).size(), 5u);
  SendText(NM_REPAIR_FILE_NAME, "data\\" + name);
  EXPECT_EQ(Status(), u"修复文件:  " + platform::Cp936ToUtf16(name));
  // The status label is the last one redrawn after the change.
  EXPECT_EQ(m_view.invalidated.back(), IDC_STATUS);
}

TEST_F(MainWindowProgress, SpeedIsShownWithItsUnit) {
  // The text is shown with "B/s" appended. The numeric lParam is the speed that the remaining-time
  // tick divides by.
  SendTextL(NM_DOWNLOAD_SPEED, "1.5M", 1572864);
  EXPECT_EQ(m_view.Label(IDC_SPEED_CAPTION), u"下载速度:");
  EXPECT_EQ(m_view.Label(IDC_SPEED), u"1.5MB/s");
  // The speed label is redrawn before its caption.
  EXPECT_EQ(m_view.invalidated, (std::vector<int>{IDC_SPEED, IDC_SPEED_CAPTION}));
}

TEST_F(MainWindowProgress, GamePatchDownloadProgress) {
  Send(NM_GAME_PATCH_DOWNLOAD_START);
  SendBytes(NM_GAME_PATCH_TOTAL_SIZE, 4000);
  // A total without any downloaded bytes shows 0.00 % and the bar's minimum of 1.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%");
  EXPECT_EQ(m_view.progressPos, 1);
  // The file count comes in lParam and is shown as index 1 of 4.
  Send(NM_GAME_PATCH_FILE_COUNT, 0, 4);
  EXPECT_EQ(m_view.Label(IDC_COUNTER_CAPTION), u"下载文件:");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/4");
  Send(NM_GAME_PATCH_FILE_INDEX, 0, 3);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"3/4");
  SendBytes(NM_GAME_PATCH_DOWNLOADED_SIZE, 2000);
  // 2000 of 4000 gives 50 %, and that value is also reported as the patch download event.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"50.00%");
  EXPECT_EQ(m_view.progressPos, 50);
  EXPECT_EQ(EventParameters("LE_GamePatchDown"), (std::vector<std::u16string>{u"50.00"}));
}

TEST_F(MainWindowProgress, GamePatchWithAnEmptyTotalShowsZero) {
  SendBytes(NM_GAME_PATCH_TOTAL_SIZE, 0);
  SendBytes(NM_GAME_PATCH_DOWNLOADED_SIZE, 0);
  // A zero total shows 0.00 % rather than dividing by zero.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%");
  EXPECT_EQ(m_view.progressPos, 1);
}

TEST_F(MainWindowProgress, InstallHalfDoneShowsSizesAndTheTickShowsTheRemainingTime) {
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);  // no game: the install
  m_backend.events.clear();
  SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 1073741824.0);
  EXPECT_EQ(Status(), u"正在下载游戏包体中.......");
  // During the install, the text adds the received and total sizes in brackets. 1073741824 bytes
  // show as 1.0GB.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%(0B/1.0GB)");
  Send(NM_GAME_INSTALL_PACKAGE_COUNT, 0, 2);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/2");
  Send(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
  SendTextL(NM_DOWNLOAD_SPEED, "1.0M", 1048576);
  Send(NM_DOWNLOAD_PROGRESS, 536870912, 536870912);
  SendBytes(NM_GAME_INSTALL_DOWNLOADED_SIZE, 536870912.0);
  Send(NM_GAME_INSTALL_PACKAGE_DONE, 0, 1);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"50.00%(512.0MB/1.0GB)");
  EXPECT_EQ(m_view.progressPos, 50);
  // After a package is done, the counter caption switches to the remaining-time caption.
  EXPECT_EQ(m_view.Label(IDC_COUNTER_CAPTION), u"剩余时间");
  // (1073741824 − 536870912) bytes left at 1048576 bytes per second is 512 s.
  EXPECT_EQ(m_controller.Progress().RemainingSeconds(), 512);
  EXPECT_EQ(EventParameters("LE_CPDownPage"), (std::vector<std::u16string>{u"50.00"}));

  // wParam is the bytes received of the current package. The tick adds it to the bytes of the
  // finished packages.
  Send(NM_DOWNLOAD_PROGRESS, 0, 536870912);  // the next package, nothing received yet
  EXPECT_TRUE(m_controller.OnTimer(IDT_REMAINING_TIME));
  // 512 s is 00:08:32.
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"00:08:32");
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"50.00%(512.0MB/1.0GB)");

  // Half of the next package: the tick moves the text but not the bar.
  Send(NM_DOWNLOAD_PROGRESS, 268435456, 536870912);
  m_controller.OnTimer(IDT_REMAINING_TIME);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"00:04:16");
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"75.00%(768.0MB/1.0GB)");
  // The tick rewrites the text and the counter but leaves the bar where the last package-done
  // notice put it.
  EXPECT_EQ(m_view.progressPos, 50);
  // A timer id that is not the remaining-time one is not handled.
  EXPECT_FALSE(m_controller.OnTimer(4711));
}

TEST_F(MainWindowProgress, ReceivedCountsAboveTwoGigabytesAreNotNegative) {
  SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 4294967296.0);
  SendTextL(NM_DOWNLOAD_SPEED, "1.0M", 1048576);
  // 3221225472 exceeds the signed 32-bit range. It must count as 3 GiB, giving 75 % and 1 GiB left
  // at 1 MiB/s: 1024 s, or 00:17:04.
  Send(NM_DOWNLOAD_PROGRESS, 3221225472u, 4294967295u);
  m_controller.OnTimer(IDT_REMAINING_TIME);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"75.00%(3.0GB/4.0GB)");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"00:17:04");
}

TEST_F(MainWindowProgress, TwentyFiveHoursLeftShowAsOneHour) {
  // 90,000,000 bytes at 1000 bytes per second with nothing received is 90000 s. That is 25 h,
  // shown as 01:00:00.
  SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 90000.0 * 1000);
  SendTextL(NM_DOWNLOAD_SPEED, "1000", 1000);
  Send(NM_DOWNLOAD_PROGRESS, 0, 1000);
  m_controller.OnTimer(IDT_REMAINING_TIME);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"01:00:00");
}

TEST_F(MainWindowProgress, WithoutSpeedOrTotalTheTimerShowsNothingNew) {
  SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 1000);
  Send(NM_DOWNLOAD_PROGRESS, 10, 1000);
  // Without a speed the remaining time cannot be computed, so the counter keeps its text.
  m_controller.OnTimer(IDT_REMAINING_TIME);  // no speed yet
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"");
  SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 0);
  SendTextL(NM_DOWNLOAD_SPEED, "100", 100);
  m_controller.OnTimer(IDT_REMAINING_TIME);  // nothing left to download
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"");
  // A total of zero gives 0 % and sizes of 0B.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%(0B/0B)");
  // A completion notice without speed empties the counter.
  SendTextL(NM_DOWNLOAD_SPEED, "0", 0);
  m_view.labels[IDC_COUNTER] = u"00:01:00";
  SendBytes(NM_GAME_INSTALL_DOWNLOADED_SIZE, 0);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"");
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%(0B/0B)");
}

TEST_F(MainWindowProgress, TheTimerStartsOnlyOnce) {
  // After the unpack stops the timer, a further download begin does not start it again. The
  // retried install in the flow tests does restart it.
  Send(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
  Send(NM_INSTALL_PAGE_START);
  Send(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
  EXPECT_EQ(m_view.timerCalls, (std::vector<std::string>{"start 512521 1000", "stop 512521"}));
}

TEST_F(MainWindowProgress, ClearingTheTextsKeepsTheInstallCounts) {
  SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 1000);
  SendTextL(NM_DOWNLOAD_SPEED, "100", 100);
  // 500 of 1000 bytes left at 100 bytes per second is 5 s.
  Send(NM_DOWNLOAD_PROGRESS, 500, 1000);
  Send(NM_GAME_PATCH_START);
  InstallGame();
  Send(NM_LAUNCHER_SELF_PATCH_NONEED);  // the update check clears the texts
  m_controller.OnTimer(IDT_REMAINING_TIME);
  // The remaining time is still computed from the counts given before the texts were cleared.
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"00:00:05");
}

TEST_F(MainWindowProgress, PatchStepOfThreePackagesWithFortyFiles) {
  m_view.labels[IDC_SPEED] = u"1.0MB/s";
  Send(NM_PATCH_UPDATE_START);
  EXPECT_EQ(Status(), u"开始更新文件");
  EXPECT_EQ(m_view.Label(IDC_SPEED), u"");
  // The start of this step shows "0%", without decimals.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0%");
  SendCount(NM_PATCH_FILE_TOTAL, 43);
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%");
  EXPECT_EQ(m_view.Label(IDC_COUNTER_CAPTION), u"文件个数:");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/43");
  // With a total but no index yet, the counter shows 1/43 and the bar its minimum of 1.
  EXPECT_EQ(m_view.progressPos, 1);
  Send(NM_PATCH_UNZIP);
  EXPECT_EQ(Status(), u"更新文件-解压");
  for (int i = 1; i <= 3; ++i) Send(NM_PATCH_FILE_INDEX, 0, i);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"3/43");
  Send(NM_PATCH_ANALYSE);
  EXPECT_EQ(Status(), u"解析更新文件中......");
  for (int i = 4; i <= 43; ++i) Send(NM_PATCH_FILE_INDEX, 0, i);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"43/43");
  // Index 43 of 43 gives 100 %.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"100.00%");
  // A new total of 40 takes effect at the copy step, which shows the counter at 1/40 again.
  SendCount(NM_PATCH_FILE_TOTAL, 40);
  Send(NM_PATCH_COPY);
  EXPECT_EQ(Status(), u"覆盖更新文件,请勿关闭!!!");
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"1/40");
  Send(NM_PATCH_FILE_INDEX, 0, 10);
  EXPECT_EQ(m_view.Label(IDC_COUNTER), u"10/40");
  // 10 of 40 is 25 %.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"25.00%");
  EXPECT_EQ(m_view.progressPos, 25);
  Send(NM_PATCH_CLEANUP, 1);
  EXPECT_EQ(Status(), u"删除临时资源中......");
  // A missing count pointer counts as zero files.
  Send(NM_PATCH_FILE_TOTAL, 0, 0);
  Send(NM_PATCH_FILE_INDEX, 0, 1);
  // With the total at zero files, any index gives 0.00%.
  EXPECT_EQ(m_view.Label(IDC_PROGRESS_TEXT), u"0.00%");
}

}  // namespace
