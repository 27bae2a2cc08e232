#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include "UiTestSupport.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CxSkinButton.h"

namespace {

using Look = CxSkinButton::Look;

const QColor kNormal(200, 0, 0), kPressed(0, 200, 0), kHover(0, 0, 200), kDisabled(90, 90, 90);

class SkinButton : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.resize(200, 120);
    button_ = new CxSkinButton(&parent_, 1024);
    button_->move(20, 30);
    ConnectCommands();
  }
  void ConnectCommands() {
    QObject::connect(button_, &CxSkinButton::Command, [this](int id) { commands_.push_back(id); });
  }
  void SetSolidPictures(bool withHover, bool withDisabled, const QImage& mask = QImage()) {
    QSize size(60, 40);
    button_->SetPictures(uitest::SolidPixmap(size, kNormal), uitest::SolidPixmap(size, kPressed),
                         withHover ? uitest::SolidPixmap(size, kHover) : QPixmap(),
                         withDisabled ? uitest::SolidPixmap(size, kDisabled) : QPixmap(), mask);
  }
  QColor DrawnColour() const { return button_->grab().toImage().pixelColor(30, 20); }
  void Enter() {
    QPointF at(30, 20);
    QEnterEvent event(at, at, button_->mapToGlobal(at));
    QApplication::sendEvent(button_, &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(button_, &event);
  }

  QWidget parent_;
  CxSkinButton* button_ = nullptr;
  std::vector<int> commands_;
};

TEST_F(SkinButton, ChoosesThePictureForItsState) {
  SetSolidPictures(true, true);
  EXPECT_EQ(button_->size(), QSize(60, 40));
  EXPECT_EQ(button_->CurrentLook(), Look::Normal);
  EXPECT_EQ(DrawnColour(), kNormal);

  Enter();
  EXPECT_TRUE(button_->IsHovered());
  EXPECT_EQ(DrawnColour(), kHover);

  uitest::Press(button_, QPoint(30, 20));
  EXPECT_EQ(DrawnColour(), kPressed);
  uitest::Release(button_, QPoint(30, 20));
  EXPECT_EQ(DrawnColour(), kHover);

  Leave();
  EXPECT_FALSE(button_->IsHovered());
  EXPECT_EQ(DrawnColour(), kNormal);

  button_->setEnabled(false);
  EXPECT_EQ(DrawnColour(), kDisabled);
}

TEST_F(SkinButton, MissingPicturesFallBackToNormal) {
  SetSolidPictures(false, false);
  Enter();
  EXPECT_EQ(button_->CurrentLook(), Look::Normal);
  EXPECT_EQ(DrawnColour(), kNormal);
  button_->setEnabled(false);
  EXPECT_EQ(DrawnColour(), kNormal);

  // No pressed picture: the button keeps showing its normal one while pressed.
  button_->setEnabled(true);
  button_->SetPictures(uitest::SolidPixmap(QSize(60, 40), kNormal), QPixmap(), QPixmap(), QPixmap(), QImage());
  uitest::Press(button_, QPoint(30, 20));
  EXPECT_EQ(button_->CurrentLook(), Look::Pressed);
  EXPECT_EQ(DrawnColour(), kNormal);
  uitest::Release(button_, QPoint(30, 20));
}

TEST_F(SkinButton, ClickSendsTheCommandOnlyWhenReleasedOverTheButton) {
  SetSolidPictures(true, true);
  uitest::Click(button_, QPoint(10, 10));
  EXPECT_EQ(commands_, std::vector<int>{1024});

  // Moving out while pressed drops the pressed look, moving back brings it back.
  uitest::Press(button_, QPoint(30, 20));
  uitest::MoveTo(button_, QPoint(100, 20), true);
  EXPECT_EQ(button_->CurrentLook(), Look::Normal);
  uitest::MoveTo(button_, QPoint(31, 21), true);
  EXPECT_EQ(button_->CurrentLook(), Look::Pressed);
  uitest::MoveTo(button_, QPoint(100, 20), true);
  uitest::Release(button_, QPoint(100, 20));
  EXPECT_EQ(commands_.size(), 1u);

  // A double click acts as a second press.
  uitest::Click(button_, QPoint(30, 20));
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(30, 20), button_->mapToGlobal(QPointF(30, 20)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button_, &doubleClick);
  uitest::Release(button_, QPoint(30, 20));
  EXPECT_EQ(commands_.size(), 3u);

  button_->setEnabled(false);
  uitest::Click(button_, QPoint(30, 20));
  EXPECT_EQ(commands_.size(), 3u);
}

TEST_F(SkinButton, MaskCutsCornersAndClicksThereMissTheButton) {
  SetSolidPictures(true, true, uitest::MaskWithWhiteCorners(QSize(60, 40), 8));
  ASSERT_TRUE(button_->HasShape());
  EXPECT_FALSE(button_->mask().contains(QPoint(2, 2)));
  EXPECT_TRUE(button_->mask().contains(QPoint(30, 20)));
  // The parent sees through the cut corner.
  EXPECT_EQ(parent_.childAt(QPoint(20 + 2, 30 + 2)), nullptr);
  EXPECT_EQ(parent_.childAt(QPoint(20 + 30, 30 + 20)), button_);
  uitest::Click(button_, QPoint(2, 2));
  EXPECT_TRUE(commands_.empty());
  uitest::Click(button_, QPoint(8, 2));
  EXPECT_EQ(commands_.size(), 1u);

  // An all-black mask shapes a plain rectangle; no mask removes the shape.
  QImage black(60, 40, QImage::Format_RGB32);
  black.fill(Qt::black);
  SetSolidPictures(true, true, black);
  EXPECT_EQ(button_->mask(), QRegion(0, 0, 60, 40));
  SetSolidPictures(true, true);
  EXPECT_FALSE(button_->HasShape());
  EXPECT_TRUE(button_->mask().isEmpty());
}

TEST_F(SkinButton, AllWhiteMaskLeavesNothingToSeeOrClick) {
  QImage white(60, 40, QImage::Format_RGB32);
  white.fill(Qt::white);
  auto parentColourAt = [this](QPoint at) { return parent_.grab().toImage().pixelColor(at); };
  const QColor parentBackground = parentColourAt(QPoint(150, 100));  // away from the button
  parent_.show();  // the button is seen only as part of its parent

  // A button that takes clicks, and one that lets the mouse through already (a picture, like
  // the launcher's QR code): nothing of either is left, and a real mask brings each back as it was.
  for (bool mouseTransparent : {false, true}) {
    SCOPED_TRACE(mouseTransparent ? "mouse-transparent button" : "clickable button");
    button_->setAttribute(Qt::WA_TransparentForMouseEvents, mouseTransparent);
    SetSolidPictures(true, true, white);
    EXPECT_TRUE(button_->HasShape());
    EXPECT_TRUE(button_->NothingLeft());
    EXPECT_EQ(parentColourAt(QPoint(20 + 30, 30 + 20)), parentBackground);
    EXPECT_EQ(parent_.childAt(QPoint(20 + 30, 30 + 20)), nullptr);
    uitest::Click(button_, QPoint(30, 20));
    EXPECT_TRUE(commands_.empty());

    SetSolidPictures(true, true, uitest::MaskWithWhiteCorners(QSize(60, 40), 8));
    EXPECT_FALSE(button_->NothingLeft());
    EXPECT_EQ(parentColourAt(QPoint(20 + 30, 30 + 20)), kNormal);
    EXPECT_EQ(parent_.childAt(QPoint(20 + 30, 30 + 20)), mouseTransparent ? nullptr : button_);
    EXPECT_EQ(button_->testAttribute(Qt::WA_TransparentForMouseEvents), mouseTransparent);
  }
}

TEST_F(SkinButton, LosingTheFocusReleasesThePress) {
  SetSolidPictures(true, true);
  uitest::Press(button_, QPoint(30, 20));
  ASSERT_EQ(button_->CurrentLook(), Look::Pressed);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(button_, &focusOut);
  EXPECT_EQ(button_->CurrentLook(), Look::Normal);
  uitest::Release(button_, QPoint(30, 20));
  EXPECT_TRUE(commands_.empty());
}

TEST_F(SkinButton, CheckedShowsThePressedPicture) {
  SetSolidPictures(true, true);
  button_->setCheckable(true);
  uitest::Click(button_, QPoint(30, 20));
  EXPECT_TRUE(button_->isChecked());
  EXPECT_EQ(DrawnColour(), kPressed);
  uitest::Click(button_, QPoint(30, 20));
  EXPECT_FALSE(button_->isChecked());
}

TEST_F(SkinButton, PicturesByIdTakeTheNormalPicturesSize) {
  button_->SetPictures(BitmapSet::Launcher, 145, 146, 146, 143, 144);
  EXPECT_EQ(button_->size(), LoadBitmap(BitmapSet::Launcher, 145).size());
  EXPECT_TRUE(button_->HasShape());
  // A missing picture leaves the button empty but harmless.
  button_->SetPictures(BitmapSet::Launcher, 9999, 0, 0, 0, 0);
  EXPECT_FALSE(button_->HasShape());
  EXPECT_NO_FATAL_FAILURE(button_->grab());
}

}  // namespace
