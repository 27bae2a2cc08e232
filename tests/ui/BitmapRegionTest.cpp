/*
 * Checks how RegionFromBitmap turns a mask image into a clip region, and how the bitmap loaders
 * resolve ids within each set. Pixels that are exactly white fall outside the region and every
 * other colour stays in. The masks come from hand-built images, from a helper that whitens the
 * corners, and from real artwork. ApplyBitmapShape is expected to size the window to its picture,
 * move it to the origin and set the region as its mask. The last test walks tables of button ids
 * and requires each trio to share one size and each mask to keep some pixels.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "UiTestSupport.h"
#include "common/controls/BitmapRegion.h"
#include "common/controls/Bitmaps.h"

namespace {

TEST(BitmapRegion, AllBlackMaskGivesTheWholeRectangle) {
  QImage mask(40, 30, QImage::Format_RGB32);
  mask.fill(Qt::black);
  // An image with no white pixel keeps every pixel, so the region is the single 40 by 30
  // rectangle.
  EXPECT_EQ(RegionFromBitmap(mask), QRegion(0, 0, 40, 30));
}

TEST(BitmapRegion, OnlyPureWhiteIsCutAway) {
  QImage mask(10, 3, QImage::Format_RGB32);
  mask.fill(Qt::white);
  // Row 0: two runs; row 1: a near-white run that still belongs to the shape; row 2: all white.
  for (int x : {1, 2, 6}) mask.setPixel(x, 0, qRgb(0, 0, 0));
  // qRgb(255, 255, 254) differs from white only in its blue channel, and that is enough to keep x
  // = 3 to 7 of row 1 in the shape.
  for (int x = 3; x < 8; ++x) mask.setPixel(x, 1, qRgb(255, 255, 254));
  QRegion expected;
  expected += QRect(1, 0, 2, 1);
  expected += QRect(6, 0, 1, 1);
  // Each run becomes a rectangle one pixel high: row 0 gives x 1 to 2 and x 6, row 1 gives the
  // five pixels from x = 3, and the all-white row 2 adds nothing.
  expected += QRect(3, 1, 5, 1);
  EXPECT_EQ(RegionFromBitmap(mask), expected);

  QImage white(8, 8, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_TRUE(RegionFromBitmap(white).isEmpty());
  // An all-white image and a null QImage both give an empty region.
  EXPECT_TRUE(RegionFromBitmap(QImage()).isEmpty());
}

TEST(BitmapRegion, WhiteCornersAreCutAway) {
  QImage mask = uitest::MaskWithWhiteCorners(QSize(50, 40), 5);
  QRegion region = RegionFromBitmap(mask);
  // The helper cuts 5 by 5 corner squares: (4, 4) and (45, 35) fall inside them, (5, 0), (0, 5)
  // and (44, 39) lie just outside, and the bounding rectangle still spans the whole image.
  EXPECT_EQ(region.boundingRect(), QRect(0, 0, 50, 40));
  for (QPoint corner : {QPoint(0, 0), QPoint(4, 4), QPoint(49, 0), QPoint(0, 39), QPoint(45, 35)}) {
    EXPECT_FALSE(region.contains(corner)) << corner.x() << "," << corner.y();
  }
  for (QPoint inside : {QPoint(5, 0), QPoint(0, 5), QPoint(25, 20), QPoint(44, 39)}) {
    EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
  }
}

TEST(BitmapRegion, LauncherBackgroundShapesTheWindow) {
  QPixmap background = LoadBitmap(BitmapSet::Launcher, 130);
  ASSERT_EQ(background.size(), QSize(1280, 720));
  QWidget window;
  // The window starts away from the origin, so the test can see ApplyBitmapShape move it to (0,
  // 0).
  window.move(300, 200);
  ApplyBitmapShape(&window, background);
  EXPECT_EQ(window.size(), QSize(1280, 720));
  EXPECT_EQ(window.pos(), QPoint(0, 0));
  QRegion shape = window.mask();
  // The white margin is transparent, the artwork is not.
  EXPECT_FALSE(shape.contains(QPoint(0, 0)));
  EXPECT_FALSE(shape.contains(QPoint(2, 400)));
  EXPECT_FALSE(shape.contains(QPoint(1279, 719)));
  EXPECT_TRUE(shape.contains(QPoint(640, 360)));
  EXPECT_TRUE(shape.contains(QPoint(1230, 5)));  // behind the close button
  EXPECT_TRUE(shape.contains(QPoint(640, 705)));
  // Near the bottom edge, y = 705 is still artwork and y = 715 is already margin.
  EXPECT_FALSE(shape.contains(QPoint(640, 715)));
}

TEST(Bitmaps, IdsResolveInTheirSet) {
  EXPECT_EQ(LoadBitmap(BitmapSet::Launcher, 132).size(), QSize(519, 300));
  EXPECT_EQ(LoadBitmap(BitmapSet::Installer, 154).size(), QSize(519, 300));
  EXPECT_EQ(LoadBitmap(BitmapSet::Installer, 129).size(), QSize(1280, 720));
  EXPECT_EQ(LoadBitmap(BitmapSet::Installer, 158).size(), QSize(1280, 720));
  // Ids are per program: 132 is the installer's close button.
  EXPECT_LT(LoadBitmap(BitmapSet::Installer, 132).width(), 100);
  EXPECT_TRUE(LoadBitmap(BitmapSet::Launcher, 0).isNull());
  EXPECT_TRUE(LoadBitmap(BitmapSet::Launcher, 999).isNull());
  // Id 129 loads from the installer set but not from the launcher set, the same as 0 and 999.
  EXPECT_TRUE(LoadBitmap(BitmapSet::Launcher, 129).isNull());
  EXPECT_EQ(LoadBitmap(BitmapSet::Launcher, 130).size(), QSize(1280, 720));
  EXPECT_FALSE(LoadAppIcon().isNull());
}

TEST(Bitmaps, EveryButtonMaskMatchesItsPictures) {
  struct Set {
    BitmapSet set;
    std::vector<std::vector<int>> buttons;
  };  // normal, pressed, mask
  // Each inner row lists the normal, pressed and mask ids; rows may share ids, as {145, 146, 144}
  // and {143, 146, 144} do.
  const Set sets[] = {
      {BitmapSet::Launcher,
       {{137, 142, 141},
        {134, 140, 139},
        {196, 197, 195},
        {199, 200, 198},
        {145, 146, 144},
        {143, 146, 144},
        {148, 149, 147},
        {163, 164, 162},
        {154, 155, 153},
        {157, 158, 156},
        {166, 167, 165},
        {160, 161, 159},
        {190, 191, 189}}},
      {BitmapSet::Installer,
       {{135, 136, 134},
        {132, 133, 131},
        {139, 140, 138},
        {142, 143, 141},
        {145, 146, 144},
        {149, 150, 148},
        {152, 153, 151}}},
  };
  for (const Set& s : sets) {
    for (const auto& ids : s.buttons) {
      QPixmap normal = LoadBitmap(s.set, ids[0]);
      ASSERT_FALSE(normal.isNull()) << ids[0];
      EXPECT_EQ(LoadBitmap(s.set, ids[1]).size(), normal.size()) << ids[1];
      QImage mask = LoadBitmapImage(s.set, ids[2]);
      EXPECT_EQ(mask.size(), normal.size()) << ids[2];
      // Each mask must keep at least one pixel, so no button ends up without a shape.
      EXPECT_FALSE(RegionFromBitmap(mask).isEmpty()) << ids[2];
    }
  }
}

}  // namespace
