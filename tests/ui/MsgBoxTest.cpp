/*
 * Drives QMMsgBox through its public accessors and through synthetic clicks and keys. Most tests
 * queue the interaction on a zero-delay timer and then call exec(), so the queued step runs inside
 * the modal loop once the box is up. Boxes opened by ShowMessageBox are reached through
 * uitest::WhenBoxOpens instead, whose callback receives the new box. A parameterised suite checks
 * which buttons each layout number shows and what each returns. The other tests pin down geometry,
 * shape, centring, dragging, Escape handling, text cleanup, font shrinking and the installer skin.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "UiTestSupport.h"
#include "common/controls/BitmapRegion.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/QMMsgBox.h"
#include "common/controls/ShowMessageBox.h"

namespace {

QPoint CentreOf(QWidget* widget) {
  return QPoint(widget->width() / 2, widget->height() / 2);
}

// Opens the box modally, clicks the button and returns what exec() returned.
int ExecAndClick(QMMsgBox& box, int buttonId) {
  // The zero delay puts off the click until exec() has started its loop, so the click ends that
  // loop and sets its result.
  QTimer::singleShot(0, &box, [&box, buttonId] {
    CxSkinButton* button = box.Button(buttonId);
    uitest::Click(button, CentreOf(button));
  });
  return box.exec();
}

// Holds, for one layout number, the buttons expected to be shown and hidden, and the value exec()
// returns after each listed button is clicked.
struct LayoutCase {
  int layout;
  std::vector<int> visible;
  std::vector<int> hidden;
  std::vector<std::pair<int, int>> results;  // button id, result
};

// Lets gtest print a case as its layout number instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << "layout " << c.layout;
}

class MsgBoxLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MsgBoxLayouts, ShowTheLayoutsButtonsWithTheirResults) {
  const LayoutCase& c = GetParam();
  for (const auto& [id, result] : c.results) {
    // Each button gets a new box, because every exec() ends with the box closed.
    QMMsgBox box(nullptr, c.layout);
    for (int visible : c.visible) EXPECT_FALSE(box.Button(visible)->isHidden()) << visible;
    for (int hidden : c.hidden) EXPECT_TRUE(box.Button(hidden)->isHidden()) << hidden;
    EXPECT_EQ(ExecAndClick(box, id), result) << "button " << id;
  }
}

// Layouts 0 and 3 expect buttons 1005 and 1006, giving 1 and 2; layout 2 shows 1033 and 1032,
// giving 4 and 3.
INSTANTIATE_TEST_SUITE_P(Layouts, MsgBoxLayouts,
                         ::testing::Values(LayoutCase{0, {1005, 1006}, {1033, 1032}, {{1005, 1}, {1006, 2}}},
                                           LayoutCase{2, {1033, 1032}, {1005, 1006}, {{1033, 4}, {1032, 3}}},
                                           LayoutCase{3, {1005, 1006}, {1033, 1032}, {{1005, 1}, {1006, 2}}}),
                         [](const ::testing::TestParamInfo<LayoutCase>& row) {
                           // Names the instances Layout0, Layout2 and Layout3.
                           return "Layout" + std::to_string(row.param.layout);
                         });

TEST(MsgBox, ButtonsSitWhereTheBoxPutsThem) {
  QMMsgBox box(nullptr, QMMsgBox::kLayoutStandard);
  EXPECT_EQ(box.Button(1005)->pos(), QPoint(88, 200));
  EXPECT_EQ(box.Button(1006)->pos(), QPoint(288, 200));
  EXPECT_EQ(box.Button(1005)->size(), LoadBitmap(BitmapSet::Launcher, 137).size());
  EXPECT_EQ(box.TitleLabel()->geometry(), QRect(173, 31, 175, 46));
  EXPECT_EQ(box.MessageLabel()->geometry(), QRect(25, 83, 418, 81));
  // An id the box does not have gives nullptr rather than a button.
  EXPECT_EQ(box.Button(4711), nullptr);
}

TEST(MsgBox, IsShapedFromItsBackgroundAndCentredOverItsParent) {
  QWidget parent;
  parent.setGeometry(100, 50, 1280, 720);
  parent.show();
  QMMsgBox box(&parent);
  EXPECT_EQ(box.size(), QSize(519, 300));
  // The mask must equal the region built from launcher bitmap 132, which has the box's 519 by 300
  // size, so its top-left pixel is cut and its centre is kept.
  EXPECT_EQ(box.mask(), RegionFromBitmap(LoadBitmap(BitmapSet::Launcher, 132)));
  EXPECT_FALSE(box.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(box.mask().contains(QPoint(259, 150)));
  box.show();
  // Compared after show(), when the frame geometry is real; the two centres must coincide.
  EXPECT_EQ(box.frameGeometry().center(), parent.frameGeometry().center());
  box.hide();
}

TEST(MsgBox, EscDoesNotCloseTheBox) {
  QMMsgBox box;
  bool stillOpenAfterEsc = false;
  QTimer::singleShot(0, &box, [&] {
    // Sent to a button, as the focused control would get it, and to the box itself.
    uitest::SendKey(box.Button(1005), Qt::Key_Escape);
    uitest::SendKey(&box, Qt::Key_Escape);
    // Lets any close the keys might have queued take effect before visibility is checked.
    QApplication::processEvents();
    stillOpenAfterEsc = box.isVisible();
    uitest::Click(box.Button(1006), CentreOf(box.Button(1006)));
  });
  EXPECT_EQ(box.exec(), QMMsgBox::kResultCancel);
  EXPECT_TRUE(stillOpenAfterEsc);
}

TEST(MsgBox, PressingTheBackgroundDragsTheBox) {
  QMMsgBox box;
  box.show();
  QPoint start = box.pos();
  uitest::Press(&box, QPoint(40, 150));
  uitest::MoveTo(&box, QPoint(70, 130), true);
  uitest::Release(&box, QPoint(70, 130));
  // The press at (40, 150) lands on background rather than a button; moving 30 right and 20 up
  // carries the box by exactly that offset.
  EXPECT_EQ(box.pos(), start + QPoint(30, -20));
  box.hide();
}

TEST(MsgBox, ShowMessageBoxSetsOnlyTheTextsItIsGiven) {
  // The title starts as a non-empty marker, so the isEmpty check also fails if the callback never
  // ran.
  QString title = QStringLiteral("unset"), message;
  uitest::WhenBoxOpens([&](QMMsgBox* box) {
    title = box->TitleLabel()->text();
    message = box->MessageLabel()->text();
    uitest::Click(box->Button(1005), CentreOf(box->Button(1005)));
  });
  // An empty title QString is not written into the title label.
  EXPECT_EQ(ShowMessageBox(QStringLiteral("磁盘空间不足"), QString()), QMMsgBox::kResultConfirm);
  EXPECT_TRUE(title.isEmpty());
  EXPECT_EQ(message, QStringLiteral("磁盘空间不足"));

  uitest::WhenBoxOpens([&](QMMsgBox* box) {
    title = box->Title();
    message = box->Message();
    uitest::Click(box->Button(1032), CentreOf(box->Button(1032)));
  });
  EXPECT_EQ(ShowMessageBox(QStringLiteral("\r\n直接退出会中断游戏资源下载，是否确认退出?"), QStringLiteral("提示"),
                           nullptr, QMMsgBox::kLayoutExit),
            QMMsgBox::kResultTray);
  EXPECT_EQ(title, QStringLiteral("提示"));
  // The leading \r\n comes back as a single \n.
  EXPECT_EQ(message, QStringLiteral("\n直接退出会中断游戏资源下载，是否确认退出?"));
}

TEST(MsgBox, LongMessagesShrinkToFitTheirLabel) {
  QMMsgBox box;
  box.SetMessage(QStringLiteral("确定"));
  // The font size used for a short text is the mark the long text must fall below.
  int normalSize = box.MessageLabel()->font().pixelSize();
  box.SetMessage(
      QStringLiteral("游戏更新失败了，您可尝试进行客户端修复解决更新异常问题，修复过程肯能持续较长时间，"
                     "请您耐心等待。如果仍然无法解决，请联系客服QQ：800012345"));
  QLabel* label = box.MessageLabel();
  EXPECT_LT(label->font().pixelSize(), normalSize);
  QRect needed =
      QFontMetrics(label->font())
          .boundingRect(QRect(QPoint(0, 0), label->size()), Qt::AlignCenter | Qt::TextWordWrap, label->text());
  // The shrunk font must fit the word-wrapped text inside the label's height.
  EXPECT_LE(needed.height(), label->height());
}

TEST(MsgBox, InstallerSkinHasItsOwnPicturesAndButtons) {
  QMMsgBox box(nullptr, QMMsgBox::kLayoutStandard, MsgBoxSkin::Installer());
  EXPECT_EQ(box.mask(), RegionFromBitmap(LoadBitmap(BitmapSet::Installer, 154)));
  EXPECT_FALSE(box.Button(1016)->isHidden());
  EXPECT_FALSE(box.Button(1017)->isHidden());
  EXPECT_TRUE(box.Button(1001)->isHidden());
  EXPECT_EQ(box.Button(1016)->size(), LoadBitmap(BitmapSet::Installer, 152).size());
  // The installer's title label spans the whole 519-pixel width, unlike the standard skin's
  // 175-pixel label at x = 173.
  EXPECT_EQ(box.TitleLabel()->geometry(), QRect(0, 28, 519, 46));
  EXPECT_EQ(ExecAndClick(box, 1017), QMMsgBox::kResultCancel);
  // A second box is needed because the first one closed when exec() returned.
  QMMsgBox again(nullptr, QMMsgBox::kLayoutStandard, MsgBoxSkin::Installer());
  EXPECT_EQ(ExecAndClick(again, 1016), QMMsgBox::kResultConfirm);
}

}  // namespace
