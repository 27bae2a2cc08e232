/*
 * Tests CProgressCtrlST, a progress bar that clamps its position to its range, reports a percent
 * and fills a rectangle inside a one-pixel border using its picture. A table of ranges and
 * positions checks the percent and the fill width of an 842-pixel bar. Separate tests cover
 * clamping and stepping, the painted colours, vertical orientation, and pictures that are refused.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "common/controls/CProgressCtrlST.h"

namespace {

// A colour distinct from the default background (62, 60, 58), so painted fill pixels can be told
// apart from it.
const QColor kFill(250, 10, 10);

struct FillCase {
  int low, high, position;
  int percent;
  int fillWidth;  // of an 842-pixel bar, whose inner width is 840
};

void PrintTo(const FillCase& c, std::ostream* os) {
  *os << "range " << c.low << ".." << c.high << " position " << c.position;
}

class ProgressFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(ProgressFill, FillsTheDonePartOfTheInnerWidth) {
  const FillCase& c = GetParam();
  CProgressCtrlST bar;
  bar.resize(842, 15);
  // SetBitmap returns 0 when it accepts the picture.
  ASSERT_EQ(bar.SetBitmap(uitest::SolidPixmap(QSize(7, 5), kFill)), 0);
  bar.SetRange(c.low, c.high);
  bar.SetPos(c.position);
  EXPECT_EQ(bar.Percent(), c.percent);
  QRect fill = bar.FillRect();
  EXPECT_EQ(fill.width(), c.fillWidth);
  // An empty fill has no position or height to check.
  if (c.fillWidth > 0) {
    EXPECT_EQ(fill.topLeft(), QPoint(1, 1));
    EXPECT_EQ(fill.height(), 13);
  }
}

// Each fill width is the percent of 840, rounded down and capped at 840: 51 % gives 840 * 51 / 100
// = 428.4, so 428, while 102 % still gives 840.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressFill,
                         ::testing::Values(
                             // The launcher's range 1 to 100: position 1 fills 2 %, the bar is full from 98 on.
                             FillCase{1, 100, 1, 2, 16}, FillCase{1, 100, 50, 51, 428}, FillCase{1, 100, 97, 98, 823},
                             FillCase{1, 100, 98, 100, 840}, FillCase{1, 100, 100, 102, 840},
                             // The installer's range 0 to 100.
                             FillCase{0, 100, 0, 0, 0}, FillCase{0, 100, 42, 42, 352}, FillCase{0, 100, 100, 100, 840},
                             // A negative lower bound counts from it.
                             FillCase{-50, 50, -50, 0, 0}, FillCase{-50, 50, 0, 50, 420}),
                         [](const ::testing::TestParamInfo<FillCase>& row) {
                           // Gtest test names may hold only letters, digits and underscores, so a
                           // minus sign is spelled out, as in Rangeminus50to50Atminus50.
                           auto number = [](int v) { return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v); };
                           return "Range" + number(row.param.low) + "to" + number(row.param.high) + "At" +
                                  number(row.param.position);
                         });

TEST(ProgressCtrl, PositionIsClampedToTheBounds) {
  CProgressCtrlST bar;
  EXPECT_EQ(bar.Low(), 0);
  EXPECT_EQ(bar.High(), 100);
  EXPECT_EQ(bar.Range(), 100);
  bar.SetRange(1, 100);
  EXPECT_EQ(bar.GetPos(), 1);  // the default 0 is below the new range
  EXPECT_EQ(bar.Range(), 99);
  bar.SetPos(150);
  EXPECT_EQ(bar.GetPos(), 100);
  EXPECT_EQ(bar.value(), 100);
  bar.SetPos(-7);
  EXPECT_EQ(bar.GetPos(), 1);

  bar.SetStep(10);
  bar.SetPos(85);
  // StepIt returns the position before the step, 85, and moves to 95; the next step would reach
  // 105 and is clamped to 100.
  EXPECT_EQ(bar.StepIt(), 85);
  EXPECT_EQ(bar.GetPos(), 95);
  bar.StepIt();
  EXPECT_EQ(bar.GetPos(), 100);

  bar.SetRange(5, 5);
  // A range whose bounds are equal reports 1, not 0.
  EXPECT_EQ(bar.Range(), 1);
  EXPECT_EQ(bar.GetPos(), 5);
}

TEST(ProgressCtrl, PaintsBackgroundAndFill) {
  CProgressCtrlST bar;
  bar.resize(100, 12);
  bar.SetBitmap(uitest::SolidPixmap(QSize(4, 4), kFill));
  bar.SetRange(0, 100);
  bar.SetPos(50);
  QImage shot = bar.grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(62, 60, 58));
  EXPECT_EQ(shot.pixelColor(10, 6), kFill);
  EXPECT_EQ(shot.pixelColor(49, 6), kFill);  // 98 * 50 / 100 = 49 pixels from x = 1
  // x = 50 is just past the 49-pixel fill, so background shows there.
  EXPECT_EQ(shot.pixelColor(50, 6), QColor(62, 60, 58));

  bar.SetBackgroundColour(Qt::black);
  shot = bar.grab().toImage();
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(99, 6), QColor(Qt::black));
  // The fill keeps the 1-pixel border: 98 inner pixels at 50 % give a width of 49, and the height
  // is 12 - 2 = 10.
  EXPECT_EQ(bar.FillRect(), QRect(1, 1, 49, 10));

  // A vertical bar grows up from the bottom: the 98 inner rows run from y = 1 to 98, so 49 filled
  // rows start at 1 + 98 - 49 = 50.
  bar.setOrientation(Qt::Vertical);
  bar.resize(12, 100);
  EXPECT_EQ(bar.FillRect(), QRect(1, 50, 10, 49));  // up from the bottom
}

TEST(ProgressCtrl, PictureWithoutSizeIsDropped) {
  CProgressCtrlST bar;
  bar.resize(100, 12);
  EXPECT_EQ(bar.SetBitmap(uitest::SolidPixmap(QSize(4, 4), kFill)), 0);
  EXPECT_TRUE(bar.HasBitmap());
  // A null picture is refused with 1 and clears the picture set before.
  EXPECT_EQ(bar.SetBitmap(QPixmap()), 1);
  EXPECT_FALSE(bar.HasBitmap());
  // An id not found in the set is refused the same way.
  EXPECT_EQ(bar.SetBitmap(BitmapSet::Launcher, 9999), 1);
  EXPECT_NO_FATAL_FAILURE(bar.grab());  // paints as a plain progress bar
  EXPECT_EQ(bar.SetBitmap(BitmapSet::Launcher, 131), 0);
}

}  // namespace
