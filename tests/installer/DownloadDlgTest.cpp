// The installer window's own behaviour, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "build_config.h"
#include "common/controls/CProgressCtrlST.h"
#include "common/controls/CxSkinButton.h"
#include "installer/CQMDownloadDlg.h"
#include "installer/CQMMsgBox.h"
#include "installer/CarriedResources.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "support/ScratchDir.h"

namespace {

// A resource source whose every lookup fails, so the dialog under test is built with no carried
// data at all.
class NoResources : public CarriedResources {
 public:
  bool Find(uint16_t, const std::string&, std::string*) const override { return false; }
};

// Each test gets a fresh dialog over NoResources and counts how often the dialog asks for an
// install to start, without ever starting one.
class DownloadDlgTest : public ::testing::Test {
 protected:
  // The offscreen platform must be chosen before the QApplication is constructed. The application
  // is made once for the whole suite and never deleted. argc and argv are static because
  // QApplication keeps references to them for as long as it lives.
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "installer_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }

  DownloadDlgTest() {
    // Pressing install then only bumps installsStarted, so the tests can count starts without a
    // worker running.
    dialog.SetInstallStarter([this] { ++installsStarted; });
  }

  // Both helpers cast without checking, so the id passed must name a control of that type (a skin
  // button or a label).
  CxSkinButton* Button(int id) { return static_cast<CxSkinButton*>(dialog.Control(id)); }
  QString LabelText(int id) { return static_cast<QLabel*>(dialog.Control(id))->text(); }

  // Answers the next message box with the button of this id; returns what it showed.
  void AnswerNextBox(int buttonId, QString* caption, QString* message) {
    // A zero-delay timer runs only once an event loop turns, so it fires inside the modal loop of
    // the box that the following click opens. It must therefore be armed before that click. The
    // caption and message pointers must stay valid until then.
    QTimer::singleShot(0, [=] {
      auto* box = qobject_cast<CQMMsgBox*>(QApplication::activeModalWidget());
      // Inside the lambda, a failed ASSERT only returns from the lambda; the failure is still
      // recorded for the test.
      ASSERT_NE(box, nullptr);
      *caption = box->Title();
      *message = box->Message();
      // Clicking the chosen button closes the box and hands control back to the click that opened
      // it.
      box->Button(buttonId)->click();
    });
  }

  // resources is declared before dialog, so it is built first and destroyed last; the dialog holds
  // its address.
  NoResources resources;
  CQMDownloadDlg dialog{&resources};
  int installsStarted = 0;
};

}  // namespace

TEST_F(DownloadDlgTest, OpensOnTheChoiceViewWithTheDefaultRoot) {
  EXPECT_EQ(dialog.size(), QSize(1280, 720));
  EXPECT_FALSE(dialog.IsInstallingView());
  EXPECT_EQ(LabelText(CQMDownloadDlg::kIdRoot), QStringLiteral("C:\\Gearhollow"));
  EXPECT_EQ(dialog.InstallRoot(), "C:\\Gearhollow");
  EXPECT_TRUE(LabelText(CQMDownloadDlg::kIdFreeSpace).startsWith(QStringLiteral("所剩硬盘空间:")));
  // The free-space label must carry some size text after its prefix, whatever the disk reports.
  EXPECT_GT(LabelText(CQMDownloadDlg::kIdFreeSpace).size(), QStringLiteral("所剩硬盘空间:").size());
  EXPECT_EQ(LabelText(CQMDownloadDlg::kIdRequiredSpace), QStringLiteral("需要硬盘空间:20GB "));
  // The install button sits with its top-left corner at (537, 461) and takes exactly the size of
  // its picture.
  EXPECT_EQ(Button(CQMDownloadDlg::kIdInstall)->geometry(),
            QRect(QPoint(537, 461), Button(CQMDownloadDlg::kIdInstall)->PictureSize()));
  EXPECT_EQ(dialog.Control(CQMDownloadDlg::kIdProgress)->geometry(), QRect(58, 633, 1165, 10));
}

// Each label keeps the application's default family at a fixed weight. Its font metrics height may
// not exceed the listed pixel height.
TEST_F(DownloadDlgTest, LabelsUseTheDefaultFaceAtTheirHeightAndWeight) {
  struct Case {
    int id;
    int height;
    int weight;
  } cases[] = {
      {CQMDownloadDlg::kIdUserAgreement, 17, 600},
      {CQMDownloadDlg::kIdAgreedLabel, 17, 600},
      {CQMDownloadDlg::kIdPrivacy, 17, 600},
      {CQMDownloadDlg::kIdAndLabel, 17, 600},
      {CQMDownloadDlg::kIdRoot, 17, 600},
      {CQMDownloadDlg::kIdRootCaption, 20, 600},
      {CQMDownloadDlg::kIdRequiredSpace, 15, 500},
      {CQMDownloadDlg::kIdFreeSpace, 15, 500},
      {CQMDownloadDlg::kIdInstallingLabel, 25, 600},
  };
  const QString defaultFace = QApplication::font().family();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QFont font = static_cast<QLabel*>(dialog.Control(c.id))->font();
    EXPECT_EQ(font.family(), defaultFace);
    // The named face must not appear even as a fallback in the family list.
    EXPECT_FALSE(font.families().contains(QStringLiteral("微软雅黑")));
    EXPECT_EQ(font.weight(), static_cast<QFont::Weight>(c.weight));
    EXPECT_LE(QFontMetrics(font).height(), c.height);
  }
}

TEST_F(DownloadDlgTest, InstallWithoutTheTickRemindsAndConfirmingOnlyTicks) {
  dialog.show();
  QString caption, message;
  // Cancelling the reminder leaves the agreement box unticked.
  AnswerNextBox(CQMMsgBox::kIdInstallerCancel, &caption, &message);
  Button(CQMDownloadDlg::kIdInstall)->click();
  EXPECT_EQ(caption, QStringLiteral("提示"));
  EXPECT_EQ(message, QStringLiteral("请同意用户协议和隐私协议"));
  EXPECT_FALSE(Button(CQMDownloadDlg::kIdAgree)->isChecked());

  // Confirming the same reminder ticks the box but does not start the install; a further press is
  // needed.
  AnswerNextBox(CQMMsgBox::kIdInstallerConfirm, &caption, &message);
  Button(CQMDownloadDlg::kIdInstall)->click();
  EXPECT_TRUE(Button(CQMDownloadDlg::kIdAgree)->isChecked());
  EXPECT_EQ(installsStarted, 0);
  EXPECT_TRUE(Button(CQMDownloadDlg::kIdInstall)->isEnabled());

  // The second press installs, once: both buttons are disabled before the worker starts.
  Button(CQMDownloadDlg::kIdInstall)->click();
  EXPECT_EQ(installsStarted, 1);
  EXPECT_FALSE(Button(CQMDownloadDlg::kIdInstall)->isEnabled());
  EXPECT_FALSE(Button(CQMDownloadDlg::kIdChooseRoot)->isEnabled());
  // A click on a disabled button does nothing, so the count stays at one.
  Button(CQMDownloadDlg::kIdInstall)->click();
  EXPECT_EQ(installsStarted, 1);
}

TEST_F(DownloadDlgTest, ChoosingAFolderJoinsGearhollowAndCancelKeepsTheRoot) {
  QString picked = QStringLiteral("/srv/游戏");
  // The picker is replaced, so no folder dialog opens. Whatever string it returns is taken as the
  // chosen folder.
  dialog.SetFolderPicker([&](QWidget*) { return picked; });
  Button(CQMDownloadDlg::kIdChooseRoot)->click();
  EXPECT_EQ(LabelText(CQMDownloadDlg::kIdRoot), QStringLiteral("/srv/游戏\\Gearhollow"));
  // InstallRoot gives the label's text converted to code page 936 bytes.
  EXPECT_EQ(dialog.InstallRoot(), platform::Utf8ToCp936("/srv/游戏\\Gearhollow"));
  // An empty pick stands for a cancelled browser, and the root stays as it was.
  picked.clear();
  Button(CQMDownloadDlg::kIdChooseRoot)->click();
  EXPECT_EQ(LabelText(CQMDownloadDlg::kIdRoot), QStringLiteral("/srv/游戏\\Gearhollow"));

  // A folder name that code page 936 cannot carry would install into another folder: refused.
  picked = QStringLiteral("/srv/Spiele/\u00DFpiel\U0001F3AE");
  dialog.show();
  QString caption, message;
  // The refusal box is answered with confirm. Even so, the root label keeps the last accepted
  // folder.
  AnswerNextBox(CQMMsgBox::kIdInstallerConfirm, &caption, &message);
  Button(CQMDownloadDlg::kIdChooseRoot)->click();
  EXPECT_EQ(caption, QStringLiteral("提示"));
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(LabelText(CQMDownloadDlg::kIdRoot), QStringLiteral("/srv/游戏\\Gearhollow"));
}

TEST_F(DownloadDlgTest, InstallingViewShowsOnlyTheProgress) {
  dialog.SetInstallingMode(true);
  EXPECT_TRUE(dialog.IsInstallingView());
  // Every id in the first list is hidden in the installing view, while the four in the second list
  // stay visible.
  for (int id : {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1012, 1013}) {
    EXPECT_TRUE(dialog.Control(id)->isHidden()) << id;
  }
  for (int id : {1000, 1001, 1017, 1018}) EXPECT_FALSE(dialog.Control(id)->isHidden()) << id;
  dialog.SetProgress(60);
  auto* progress = static_cast<CProgressCtrlST*>(dialog.Control(CQMDownloadDlg::kIdProgress));
  EXPECT_EQ(progress->GetPos(), 60);
  // The range is 100, so position 60 fills 60% of the bar.
  EXPECT_EQ(progress->Range(), 100);
  EXPECT_TRUE(progress->HasBitmap());
}

TEST_F(DownloadDlgTest, AgreementLinksOpenTheirPagesInTheBrowser) {
  // A browser of the test's own records the page it was asked to open.
  qmtest::ScratchDir scratch;
  const std::string opened = scratch / "opened.txt";
  {
    std::ofstream script(scratch / "xdg-open");
    script << "#!/bin/sh\necho \"$1\" >> '" << opened << "'\n";
  }
  // owner_all includes the execute bit, which the script needs in order to be run through PATH.
  std::filesystem::permissions(scratch / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH");
  // Prepending the scratch folder makes this script be found before any system xdg-open. PATH is
  // restored once both links have been clicked.
  setenv("PATH", (scratch.path() + ":" + path).c_str(), 1);
  dialog.show();
  for (int id : {CQMDownloadDlg::kIdUserAgreement, CQMDownloadDlg::kIdPrivacy}) {
    QWidget* link = dialog.Control(id);
    const QPointF inside(5, 5);
    // A press followed by a release at the same point inside the label is what the link reacts to;
    // the events are sent straight to the label.
    QMouseEvent press(QEvent::MouseButtonPress, inside, link->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, link->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(link, &press);
    QApplication::sendEvent(link, &release);
    // After the first link one line is expected, after the second two.
    const size_t lines = id == CQMDownloadDlg::kIdUserAgreement ? 1 : 2;
    // The page is opened by a separate process, so the file is polled every 20 ms for up to 5
    // seconds.
    for (int waited = 0; waited < 5000; waited += 20) {
      std::string text = qmtest::ReadFile(opened);
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      platform::SleepMs(20);
    }
  }
  setenv("PATH", path.c_str(), 1);
  // The lines follow the click order: the user agreement first, then privacy.
  EXPECT_EQ(qmtest::ReadFile(opened), std::string(QM_USER_AGREEMENT_URL) + "\n" + QM_PRIVACY_URL + "\n");
}
