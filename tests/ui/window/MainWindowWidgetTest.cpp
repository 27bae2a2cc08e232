// The Qt main window on the offscreen platform: its look and layout, notifications sent from a
// worker thread as the procedures send them, the launcher's box with its layouts and results,
// the hover picture, the tray, the timer and the game start from its own thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <thread>

#include "../UiTestSupport.h"
#include "MainWindowFakes.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CProgressCtrlST.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/QMMsgBox.h"
#include "common/controls/UiFont.h"
#include "common/notifications/Notifications.h"
#include "launcher/ui/CQMLauncherDlg.h"
#include "launcher/ui/LauncherIds.h"
#include "launcher/ui/VcRuntimeCheck.h"
#include "platform/registry.h"
#include "support/ScratchDir.h"

namespace {

// Each test gets a fresh scratch folder, a RecordingBackend that records calls, and a window built
// on that backend. The window is made last, after the working directory has moved into the scratch
// Launcher folder.
class MainWindowWidget : public ::testing::Test {
 protected:
  // Deleting the LocalMachine registry file keeps values written by an earlier test from reaching
  // this window. The directory changes before the window is built, so relative paths the window
  // uses resolve inside the scratch folder.
  MainWindowWidget() {
    std::filesystem::remove(platform::RegistryFile(platform::Hive::LocalMachine));
    std::string launcher = m_dir / "Launcher";
    std::filesystem::create_directories(launcher);
    m_cd = std::make_unique<qmtest::ChangeDir>(launcher);
    m_window = std::make_unique<CQMLauncherDlg>(m_backend);
  }
  // The box function reaches m_answers and m_boxes through this. Fields are destroyed in reverse
  // order, so those two would go before m_window; resetting m_window here removes the window while
  // both still exist.
  ~MainWindowWidget() override { m_window.reset(); }

  // Answers every box with the given answers in turn (then cancel), recording what was asked.
  void AnswerBoxes(std::vector<int> answers) {
    // Answers are used front to back; once they run out, every later box gets kBoxCancel. Every
    // box is checked to have the window as its parent, and every box is recorded, answered or not.
    m_answers = std::move(answers);
    m_window->SetBoxFunction(
        [this](QWidget* parent, const std::u16string& title, const std::u16string& text, int layout) {
          EXPECT_EQ(parent, m_window.get());
          m_boxes.push_back({title, text, layout});
          if (m_answers.empty()) return kBoxCancel;
          int answer = m_answers.front();
          m_answers.erase(m_answers.begin());
          return answer;
        });
  }
  // Sends from a thread of its own, as a procedure's worker does, while the UI keeps running.
  void SendFromWorker(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0) {
    // The worker writes done, and the UI thread reads it, so it is atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
      platform::SendMessage(m_window->WindowHandle(), message, wParam, lParam);
      done = true;
    });
    // The UI thread keeps handling events until the worker's send has returned, and only then
    // joins. This lets the window act on the message on its own thread while the worker is still
    // in SendMessage.
    EXPECT_TRUE(uitest::SpinUntil([&] { return done.load(); }));
    worker.join();
  }
  QString Text(int labelId) { return m_window->Label(labelId)->text(); }
  CxSkinButton* Button(int id) { return m_window->Button(id); }

  qmtest::ScratchDir m_dir;
  std::unique_ptr<qmtest::ChangeDir> m_cd;
  RecordingBackend m_backend;
  std::unique_ptr<CQMLauncherDlg> m_window;
  std::vector<int> m_answers;
  std::vector<RecordedBox> m_boxes;
};

// The window takes launcher bitmap 130's size, sits at the origin and has no frame.
TEST_F(MainWindowWidget, LookAndLayout) {
  QPixmap background = LoadBitmap(BitmapSet::Launcher, 130);
  ASSERT_FALSE(background.isNull());
  EXPECT_EQ(m_window->size(), background.size());
  EXPECT_EQ(m_window->pos(), QPoint(0, 0));
  EXPECT_EQ(m_window->windowTitle(), "QMLauncher");
  EXPECT_TRUE(m_window->windowFlags() & Qt::FramelessWindowHint);

  // The shape leaves out exactly the artwork's pure white pixels.
  QImage image = background.toImage();
  int white = 0;
  // Every 7th pixel in each direction is sampled. Only the RGB bits are compared, so a pixel
  // counts as white whatever its alpha.
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      bool isWhite = (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      white += isWhite;
      EXPECT_EQ(m_window->mask().contains(QPoint(x, y)), !isWhite) << x << "," << y;
    }
  }
  // Without any white pixel, the loop would never check the mask's left-out part.
  EXPECT_GT(white, 0) << "the artwork has no transparent parts";

  // Each id with its expected geometry; all labels share one text colour and the UI font, and none
  // fills its background.
  const std::pair<int, QRect> labels[] = {
      {1011, {33, 633, 70, 20}},  {1012, {110, 633, 170, 20}}, {1013, {430, 633, 70, 20}},  {1014, {500, 633, 70, 20}},
      {1015, {33, 660, 90, 20}},  {1016, {110, 660, 170, 20}}, {1017, {430, 660, 70, 20}},  {1018, {500, 660, 70, 20}},
      {1021, {33, 580, 180, 20}}, {1019, {430, 580, 70, 20}},  {1020, {500, 580, 150, 20}},
  };
  for (const auto& [id, rect] : labels) {
    QLabel* label = m_window->Label(id);
    ASSERT_NE(label, nullptr) << id;
    EXPECT_EQ(label->geometry(), rect) << id;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(214, 210, 204));
    EXPECT_EQ(QFontInfo(label->font()).family(), UiFontFamily());
    EXPECT_FALSE(label->autoFillBackground());
  }
  CProgressCtrlST* bar = m_window->ProgressBar();
  EXPECT_EQ(bar->geometry(), QRect(33, 605, 842, 15));
  // The bar's range is 1 to 100, and it starts at 1.
  EXPECT_EQ(bar->Low(), 1);
  EXPECT_EQ(bar->High(), 100);
  EXPECT_EQ(bar->GetPos(), 1);
  EXPECT_TRUE(bar->HasBitmap());

  // Each button's expected top-left corner; every one must also have a shape.
  const std::pair<int, QPoint> buttons[] = {
      {IDC_START_BUTTON, {985, 574}},      {IDC_CLOSE_BUTTON, {1210, 0}},     {IDC_SIDE_REPAIR, {1216, 70}},
      {IDC_SIDE_STORE, {1216, 120}},       {IDC_SIDE_MESSENGER, {1216, 170}}, {IDC_SIDE_COMMUNITY, {1216, 220}},
      {IDC_SIDE_CLEAR_CACHE, {1216, 270}}, {IDC_QR_PICTURE, {990, 165}},
  };
  for (const auto& [id, position] : buttons) {
    ASSERT_NE(Button(id), nullptr) << id;
    EXPECT_EQ(Button(id)->pos(), position) << id;
    EXPECT_TRUE(Button(id)->HasShape()) << id;
  }
  EXPECT_EQ(Button(IDC_START_BUTTON)->size(), LoadBitmap(BitmapSet::Launcher, 145).size());
  EXPECT_EQ(Button(IDC_CLOSE_BUTTON)->size(), LoadBitmap(BitmapSet::Launcher, 148).size());
  // The start button stays disabled until a notification enables it, and the QR picture stays
  // hidden until the messenger button is hovered.
  EXPECT_FALSE(Button(IDC_START_BUTTON)->isEnabled());
  EXPECT_TRUE(Button(IDC_QR_PICTURE)->isHidden());
  EXPECT_EQ(m_window->TrayIcon()->toolTip(), "QMLaunhcer");
}

TEST_F(MainWindowWidget, InitialisationBindsTheProceduresToTheWindowAndStartsTheSelfPatch) {
  m_window->InitDialog();
  ASSERT_NE(m_window->WindowHandle(), 0u);
  // The calls must come exactly in this order: InitProcedures with the window handle as decimal
  // text, then StartSelfPatch, and nothing else.
  EXPECT_EQ(m_backend.Calls(),
            (std::vector<std::string>{"InitProcedures " + std::to_string(m_window->WindowHandle()), "StartSelfPatch"}));
}

TEST_F(MainWindowWidget, NotificationsFromAWorkerUpdateTheWindow) {
  m_window->InitDialog();
  m_window->show();
  SendFromWorker(NM_LAUNCHER_SELF_PATCH_START);
  EXPECT_EQ(Text(IDC_STATUS), QString::fromUtf8("正在检查版本更新......."));
  std::string version = "1.2.0.4";
  // The version travels as a pointer in wParam. It stays valid because the send returns before
  // version goes out of scope.
  SendFromWorker(NM_VERSION_NEW, reinterpret_cast<platform::WParam>(version.c_str()));
  EXPECT_EQ(Text(IDC_NEW_VERSION), "1.2.0.4");
  SendFromWorker(NM_REPAIR_FILE_COUNT, 8);
  SendFromWorker(NM_REPAIR_FILE_STEP, 2, 1);
  EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "6.25%");
  // Given the notifications above, the text shows 6.25% and the bar takes the whole part, 6.
  EXPECT_EQ(m_window->ProgressBar()->GetPos(), 6);
  SendFromWorker(NM_GAME_PATCH_NONEED);
  // NM_GAME_PATCH_NONEED enables the start button.
  EXPECT_TRUE(Button(IDC_START_BUTTON)->isEnabled());
  EXPECT_EQ(Text(IDC_STATUS), QString::fromUtf8("游戏更新完成..."));
}

TEST_F(MainWindowWidget, ALongTextRunsOnInsteadOfBeingCut) {
  m_window->SetLabelText(IDC_PROGRESS_TEXT, u"38.89%(4.8GB/12.3GB)");
  QLabel* label = m_window->Label(IDC_PROGRESS_TEXT);
  // A long text widens the label to at least its size hint, while the label stays at its position.
  EXPECT_GE(label->width(), label->sizeHint().width());
  EXPECT_EQ(label->pos(), QPoint(500, 580));
  m_window->SetLabelText(IDC_PROGRESS_TEXT, u"1%");
  // A short text puts the label back to its laid-out rect.
  EXPECT_EQ(label->geometry(), QRect(500, 580, 150, 20));
}

TEST_F(MainWindowWidget, AFailurePromptFromAWorkerEndsTheWindow) {
  AnswerBoxes({kBoxConfirm});
  m_window->InitDialog();
  // The zero timer holds the send back until DoModal's event loop is running. The handle is
  // captured by value, so the detached thread needs nothing from the fixture.
  QTimer::singleShot(0, [this] {
    std::thread([handle = m_window->WindowHandle()] {
      platform::SendMessage(handle, NM_LAUNCHER_SELF_PATCH_FAIL_DOWN_VERSION, 0, 0);
    }).detach();
  });
  m_window->DoModal();  // returns once the window has closed
  EXPECT_TRUE(m_window->Ended());
  EXPECT_FALSE(m_window->isVisible());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, u"检查版本更新失败！！！请稍后重试");
  // The failure box, answered with kBoxConfirm, is the only box, and it uses the standard layout.
  EXPECT_EQ(m_boxes[0].layout, kBoxLayoutStandard);
}

TEST_F(MainWindowWidget, TheMessengerButtonsHoverShowsTheQrCode) {
  m_window->show();
  // The global point (1221, 175) lies inside the messenger button, which sits at (1216, 170).
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(1221, 175));
  QApplication::sendEvent(Button(IDC_SIDE_MESSENGER), &enter);
  EXPECT_TRUE(Button(IDC_QR_PICTURE)->isVisible());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Button(IDC_SIDE_MESSENGER), &leave);
  EXPECT_FALSE(Button(IDC_QR_PICTURE)->isVisible());
}

// The real box: closing during a download offers exit and the tray; the tray hides the window
// and a click on the tray icon brings it back.
TEST_F(MainWindowWidget, CloseWhileBusyHidesToTheTrayWithTheRealBox) {
  m_window->InitDialog();
  m_window->show();
  int layout = -1;
  // The handler runs once the real box is open; it checks the exit layout's buttons and then
  // clicks the tray button.
  uitest::WhenBoxOpens([&](QMMsgBox* box) {
    layout = box->Layout();
    EXPECT_EQ(box->Message(), QString::fromUtf8("\n直接退出会中断游戏资源下载，是否确认退出?"));
    EXPECT_TRUE(box->Button(QMMsgBox::kIdTray)->isVisible());
    EXPECT_FALSE(box->Button(QMMsgBox::kIdConfirm)->isVisible());
    QPoint centre = box->Button(QMMsgBox::kIdTray)->rect().center();
    uitest::Click(box->Button(QMMsgBox::kIdTray), centre);
  });
  QPoint centre = Button(IDC_CLOSE_BUTTON)->rect().center();
  uitest::Click(Button(IDC_CLOSE_BUTTON), centre);
  EXPECT_EQ(layout, QMMsgBox::kLayoutExit);
  // Hidden to the tray, or minimised where the desktop has no tray (the offscreen platform).
  auto putAway = [this] {
    // Which check applies depends on whether the platform has a system tray.
    return QSystemTrayIcon::isSystemTrayAvailable() ? !m_window->isVisible() : m_window->isMinimized();
  };
  EXPECT_TRUE(putAway());
  EXPECT_FALSE(m_window->Ended());

  // A context activation leaves the window put away; only a trigger brings it back.
  emit m_window->TrayIcon()->activated(QSystemTrayIcon::Context);
  EXPECT_TRUE(putAway());
  emit m_window->TrayIcon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_FALSE(m_window->isMinimized());

  // The tray menu: show, and exit through the close button's question.
  QList<QAction*> actions = m_window->TrayMenu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QString::fromUtf8("显示"));
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("退出"));
  // Exiting from the tray menu asks the same question as the close button; answering with the exit
  // button ends the window.
  uitest::WhenBoxOpens([](QMMsgBox* box) {
    uitest::Click(box->Button(QMMsgBox::kIdExit), box->Button(QMMsgBox::kIdExit)->rect().center());
  });
  actions[1]->trigger();
  EXPECT_TRUE(m_window->Ended());
}

TEST_F(MainWindowWidget, CloseWhenReadyWithTheRealBox) {
  m_window->InitDialog();
  m_window->show();
  SendFromWorker(NM_GAME_PATCH_DONE);
  // Cancel comes first, because it leaves the window open; confirm then ends it, and the window
  // can be closed only once.
  for (int id : {QMMsgBox::kIdCancel, QMMsgBox::kIdConfirm}) {
    uitest::WhenBoxOpens([id](QMMsgBox* box) {
      EXPECT_EQ(box->Layout(), QMMsgBox::kLayoutStandard);
      EXPECT_EQ(box->Message(), QString::fromUtf8("\n是否确认退出?"));
      uitest::Click(box->Button(id), box->Button(id)->rect().center());
    });
    uitest::Click(Button(IDC_CLOSE_BUTTON), Button(IDC_CLOSE_BUTTON)->rect().center());
    EXPECT_EQ(m_window->Ended(), id == QMMsgBox::kIdConfirm);
  }
}

TEST_F(MainWindowWidget, AfterTheUserLeftDuringTheInstallLateNotificationsStartNothing) {
  m_window->InitDialog();
  // The self-patch needs nothing, and without a game the install starts.
  SendFromWorker(NM_LAUNCHER_SELF_PATCH_NONEED);  // no game: the install starts
  AnswerBoxes({kBoxExit});
  m_window->Controller().OnCommand(IDC_CLOSE_BUTTON);
  ASSERT_TRUE(m_window->Ended());
  // Calls are cleared after the end, so only those made by the late notification are counted.
  m_backend.calls.clear();
  SendFromWorker(NM_INSTALL_PAGE_DONE);
  EXPECT_TRUE(m_backend.Calls().empty());
}

TEST_F(MainWindowWidget, EscapeAndTheWindowManagersCloseDoNotEndTheWindowUnasked) {
  m_window->InitDialog();
  m_window->show();
  // Escape alone does not close the window.
  uitest::SendKey(m_window.get(), Qt::Key_Escape);
  EXPECT_TRUE(m_window->isVisible());
  AnswerBoxes({kBoxCancel});
  // The window manager's close asks with the exit layout; a cancel keeps the window shown and not
  // ended.
  m_window->close();
  EXPECT_TRUE(m_window->isVisible());
  EXPECT_FALSE(m_window->Ended());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].layout, kBoxLayoutExit);
}

TEST_F(MainWindowWidget, TheRemainingTimeTimerRunsDuringTheInstallDownload) {
  m_window->InitDialog();
  SendFromWorker(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
  // The timer runs only while the install download is under way; NM_INSTALL_PAGE_START stops it.
  EXPECT_TRUE(m_window->TimerActive(IDT_REMAINING_TIME));
  SendFromWorker(NM_INSTALL_PAGE_START);
  EXPECT_FALSE(m_window->TimerActive(IDT_REMAINING_TIME));
}

TEST_F(MainWindowWidget, TheTimerShowsTheRemainingTimeOnItsOwn) {
  m_window->InitDialog();
  // Half of 1 GiB is left at 1 MiB/s: 536870912 / 1048576 = 512 s, so the counter should read
  // 00:08:32. No further notification is sent, so the timer alone must bring the counter there
  // within 3000 ms.
  std::string total = "1073741824.000000";
  std::string speed = "1.0M";
  SendFromWorker(NM_GAME_INSTALL_TOTAL_SIZE, 0, reinterpret_cast<platform::LParam>(total.c_str()));
  SendFromWorker(NM_DOWNLOAD_SPEED, 1048576, reinterpret_cast<platform::LParam>(speed.c_str()));
  SendFromWorker(NM_DOWNLOAD_PROGRESS, 536870912, 1073741824);
  SendFromWorker(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
  EXPECT_TRUE(uitest::SpinUntil([&] { return Text(IDC_COUNTER) == "00:08:32"; }, 3000))
      << Text(IDC_COUNTER).toStdString();
  EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "50.00%(512.0MB/1.0GB)");
}

TEST_F(MainWindowWidget, AFailedGameStartActsOnTheWindowFromItsThread) {
  // An uninstall entry with this display name is written under the machine hive. The constructor
  // deleted the hive's file, so this is the only entry present.
  platform::RegWriteValue(platform::Hive::LocalMachine, std::string(kUninstallKey) + "{B2}", "DisplayName",
                          platform::RegValue::FromText(u"Microsoft Visual C++ 2013 Redistributable (x64)"));
  AnswerBoxes({kBoxConfirm});
  // The backend reports that the game program did not start.
  m_backend.programStarts = false;
  m_window->InitDialog();
  m_window->show();
  SendFromWorker(NM_GAME_PATCH_NONEED);
  uitest::Click(Button(IDC_START_BUTTON), Button(IDC_START_BUTTON)->rect().center());
  // The failure is handled on the window's thread, so the test spins events until the window has
  // ended instead of checking at once.
  EXPECT_TRUE(uitest::SpinUntil([&] { return m_window->Ended(); }));
  EXPECT_EQ(Text(IDC_STATUS), QString::fromUtf8("启动游戏失败了！！！请稍后重试"));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, u"启动游戏失败了！！！请稍后重试");
  // The last recorded event is the game start error.
  EXPECT_EQ(m_backend.EventNames().back(), "LE_GameStartError");
}

}  // namespace
