/*
 * Tests CxSkinButton, a button drawn from separate normal, pressed, hover and disabled pictures
 * and optionally shaped by a mask image. The fixture puts one button with id 1024 at (20, 30) in a
 * 200 by 120 parent and records every id its Command signal sends. It reads the colour drawn at
 * the centre of the 60 by 40 pictures, so each state is recognised by its solid colour. Enter and
 * Leave events are sent directly instead of moving a real cursor. The tests cover picture choice
 * and fallbacks, when a click counts, masks, focus loss, checking, and loading pictures by id.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include "UiTestSupport.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CxSkinButton.h"

namespace {

using Look = CxSkinButton::Look;

// Four distinct solid colours, one per picture, so a sampled pixel shows which picture was drawn.
const QColor kNormal(200, 0, 0), kPressed(0, 200, 0), kHover(0, 0, 200), kDisabled(90, 90, 90);

class SkinButton : public ::testing::Test {
 protected:
  void SetUp() override {
    m_parent.resize(200, 120);
    // The parent owns the button and deletes it with itself, so the fixture keeps only a raw
    // pointer.
    m_button = new CxSkinButton(&m_parent, 1024);
    m_button->move(20, 30);
    ConnectCommands();
  }
  void ConnectCommands() {
    QObject::connect(m_button, &CxSkinButton::Command, [this](int id) { m_commands.push_back(id); });
  }
  // Null pixmaps stand for a missing hover or disabled picture, and a null mask means no shape.
  void SetSolidPictures(bool withHover, bool withDisabled, const QImage& mask = QImage()) {
    QSize size(60, 40);
    m_button->SetPictures(uitest::SolidPixmap(size, kNormal), uitest::SolidPixmap(size, kPressed),
                          withHover ? uitest::SolidPixmap(size, kHover) : QPixmap(),
                          withDisabled ? uitest::SolidPixmap(size, kDisabled) : QPixmap(), mask);
  }
  // Samples the centre pixel (30, 20) of a fresh grab of the button.
  QColor DrawnColour() const { return m_button->grab().toImage().pixelColor(30, 20); }
  void Enter() {
    QPointF at(30, 20);
    // An enter event at the button's centre, carrying its local, window and global positions.
    QEnterEvent event(at, at, m_button->mapToGlobal(at));
    QApplication::sendEvent(m_button, &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(m_button, &event);
  }

  QWidget m_parent;
  CxSkinButton* m_button = nullptr;
  std::vector<int> m_commands;
};

TEST_F(SkinButton, ChoosesThePictureForItsState) {
  SetSolidPictures(true, true);
  EXPECT_EQ(m_button->size(), QSize(60, 40));
  EXPECT_EQ(m_button->CurrentLook(), Look::Normal);
  EXPECT_EQ(DrawnColour(), kNormal);

  Enter();
  EXPECT_TRUE(m_button->IsHovered());
  EXPECT_EQ(DrawnColour(), kHover);

  uitest::Press(m_button, QPoint(30, 20));
  EXPECT_EQ(DrawnColour(), kPressed);
  uitest::Release(m_button, QPoint(30, 20));
  // Released inside while still hovered, the button goes back to the hover picture, not to normal.
  EXPECT_EQ(DrawnColour(), kHover);

  Leave();
  EXPECT_FALSE(m_button->IsHovered());
  EXPECT_EQ(DrawnColour(), kNormal);

  m_button->setEnabled(false);
  EXPECT_EQ(DrawnColour(), kDisabled);
}

TEST_F(SkinButton, MissingPicturesFallBackToNormal) {
  SetSolidPictures(false, false);
  Enter();
  // Without a hover picture, the look stays Normal even while hovered.
  EXPECT_EQ(m_button->CurrentLook(), Look::Normal);
  EXPECT_EQ(DrawnColour(), kNormal);
  m_button->setEnabled(false);
  EXPECT_EQ(DrawnColour(), kNormal);

  // No pressed picture: the button keeps showing its normal one while pressed.
  m_button->setEnabled(true);
  m_button->SetPictures(uitest::SolidPixmap(QSize(60, 40), kNormal), QPixmap(), QPixmap(), QPixmap(), QImage());
  uitest::Press(m_button, QPoint(30, 20));
  // CurrentLook reports the Pressed state even though drawing falls back to the normal picture.
  EXPECT_EQ(m_button->CurrentLook(), Look::Pressed);
  EXPECT_EQ(DrawnColour(), kNormal);
  uitest::Release(m_button, QPoint(30, 20));
}

TEST_F(SkinButton, ClickSendsTheCommandOnlyWhenReleasedOverTheButton) {
  SetSolidPictures(true, true);
  // (10, 10) is off-centre but inside the button, so the click still counts.
  uitest::Click(m_button, QPoint(10, 10));
  EXPECT_EQ(m_commands, std::vector<int>{1024});

  // Moving out while pressed drops the pressed look, moving back brings it back.
  uitest::Press(m_button, QPoint(30, 20));
  uitest::MoveTo(m_button, QPoint(100, 20), true);
  EXPECT_EQ(m_button->CurrentLook(), Look::Normal);
  uitest::MoveTo(m_button, QPoint(31, 21), true);
  EXPECT_EQ(m_button->CurrentLook(), Look::Pressed);
  uitest::MoveTo(m_button, QPoint(100, 20), true);
  // Released outside the button, so no second command is sent.
  uitest::Release(m_button, QPoint(100, 20));
  EXPECT_EQ(m_commands.size(), 1u);

  // A double click acts as a second press.
  uitest::Click(m_button, QPoint(30, 20));
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(30, 20), m_button->mapToGlobal(QPointF(30, 20)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(m_button, &doubleClick);
  uitest::Release(m_button, QPoint(30, 20));
  // The click gives the second command, and the double click's press plus the release gives the
  // third.
  EXPECT_EQ(m_commands.size(), 3u);

  m_button->setEnabled(false);
  uitest::Click(m_button, QPoint(30, 20));
  // A disabled button sends nothing.
  EXPECT_EQ(m_commands.size(), 3u);
}

TEST_F(SkinButton, MaskCutsCornersAndClicksThereMissTheButton) {
  SetSolidPictures(true, true, uitest::MaskWithWhiteCorners(QSize(60, 40), 8));
  ASSERT_TRUE(m_button->HasShape());
  EXPECT_FALSE(m_button->mask().contains(QPoint(2, 2)));
  EXPECT_TRUE(m_button->mask().contains(QPoint(30, 20)));
  // The parent sees through the cut corner.
  EXPECT_EQ(m_parent.childAt(QPoint(20 + 2, 30 + 2)), nullptr);
  EXPECT_EQ(m_parent.childAt(QPoint(20 + 30, 30 + 20)), m_button);
  uitest::Click(m_button, QPoint(2, 2));
  EXPECT_TRUE(m_commands.empty());
  // (8, 2) lies just outside the 8-pixel corner square, so this click lands.
  uitest::Click(m_button, QPoint(8, 2));
  EXPECT_EQ(m_commands.size(), 1u);

  // An all-black mask shapes a plain rectangle; no mask removes the shape.
  QImage black(60, 40, QImage::Format_RGB32);
  black.fill(Qt::black);
  SetSolidPictures(true, true, black);
  // Black keeps every pixel, so the mask is the whole 60 by 40 rectangle.
  EXPECT_EQ(m_button->mask(), QRegion(0, 0, 60, 40));
  SetSolidPictures(true, true);
  EXPECT_FALSE(m_button->HasShape());
  // Without a mask, QWidget::mask() returns an empty region.
  EXPECT_TRUE(m_button->mask().isEmpty());
}

TEST_F(SkinButton, AllWhiteMaskLeavesNothingToSeeOrClick) {
  QImage white(60, 40, QImage::Format_RGB32);
  white.fill(Qt::white);
  auto parentColourAt = [this](QPoint at) { return m_parent.grab().toImage().pixelColor(at); };
  // Sampled before show(), at a point away from the button, to compare against later grabs.
  const QColor parentBackground = parentColourAt(QPoint(150, 100));  // away from the button
  m_parent.show();                                                   // the button is seen only as part of its parent

  // A button that takes clicks, and one that lets the mouse through already (a picture, like
  // the launcher's QR code): nothing of either is left, and a real mask brings each back as it was.
  for (bool mouseTransparent : {false, true}) {
    SCOPED_TRACE(mouseTransparent ? "mouse-transparent button" : "clickable button");
    m_button->setAttribute(Qt::WA_TransparentForMouseEvents, mouseTransparent);
    SetSolidPictures(true, true, white);
    EXPECT_TRUE(m_button->HasShape());
    EXPECT_TRUE(m_button->NothingLeft());
    // With nothing left of the button, the parent's own background shows where the button's centre
    // was drawn.
    EXPECT_EQ(parentColourAt(QPoint(20 + 30, 30 + 20)), parentBackground);
    EXPECT_EQ(m_parent.childAt(QPoint(20 + 30, 30 + 20)), nullptr);
    // A click sent straight to the button still sends no command.
    uitest::Click(m_button, QPoint(30, 20));
    EXPECT_TRUE(m_commands.empty());

    SetSolidPictures(true, true, uitest::MaskWithWhiteCorners(QSize(60, 40), 8));
    EXPECT_FALSE(m_button->NothingLeft());
    EXPECT_EQ(parentColourAt(QPoint(20 + 30, 30 + 20)), kNormal);
    // A real mask makes the button hit-testable again only if it was not mouse-transparent before.
    EXPECT_EQ(m_parent.childAt(QPoint(20 + 30, 30 + 20)), mouseTransparent ? nullptr : m_button);
    // Setting a mask must not change the mouse-transparent attribute chosen earlier.
    EXPECT_EQ(m_button->testAttribute(Qt::WA_TransparentForMouseEvents), mouseTransparent);
  }
}

TEST_F(SkinButton, LosingTheFocusReleasesThePress) {
  SetSolidPictures(true, true);
  uitest::Press(m_button, QPoint(30, 20));
  ASSERT_EQ(m_button->CurrentLook(), Look::Pressed);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  // Losing focus drops the pressed look, so the later release is not taken as a click.
  QApplication::sendEvent(m_button, &focusOut);
  EXPECT_EQ(m_button->CurrentLook(), Look::Normal);
  uitest::Release(m_button, QPoint(30, 20));
  EXPECT_TRUE(m_commands.empty());
}

TEST_F(SkinButton, CheckedShowsThePressedPicture) {
  SetSolidPictures(true, true);
  m_button->setCheckable(true);
  uitest::Click(m_button, QPoint(30, 20));
  EXPECT_TRUE(m_button->isChecked());
  // A checked button draws its pressed picture even after the mouse is released.
  EXPECT_EQ(DrawnColour(), kPressed);
  uitest::Click(m_button, QPoint(30, 20));
  EXPECT_FALSE(m_button->isChecked());
}

TEST_F(SkinButton, PicturesByIdTakeTheNormalPicturesSize) {
  // The last id, 144, is the mask paired with 145 in the bitmap tables.
  m_button->SetPictures(BitmapSet::Launcher, 145, 146, 146, 143, 144);
  // The button takes the size of its normal picture.
  EXPECT_EQ(m_button->size(), LoadBitmap(BitmapSet::Launcher, 145).size());
  EXPECT_TRUE(m_button->HasShape());
  // A missing picture leaves the button empty but harmless.
  m_button->SetPictures(BitmapSet::Launcher, 9999, 0, 0, 0, 0);
  // With id 9999 nothing loads, so no shape is set.
  EXPECT_FALSE(m_button->HasShape());
  EXPECT_NO_FATAL_FAILURE(m_button->grab());
}

}  // namespace
