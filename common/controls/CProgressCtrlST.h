// A progress bar that fills its done part with a tiled picture over a plain background
// (RGB(62,60,58) in the launcher, black in the installer). Without a fill picture it paints as
// an ordinary progress bar.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QProgressBar>

#include "common/controls/Bitmaps.h"

class CProgressCtrlST : public QProgressBar {
  Q_OBJECT

 public:
  explicit CProgressCtrlST(QWidget* parent = nullptr);

  // Stores the bounds; the range is |high - low|, 1 when that is zero.
  void SetRange(int low, int high);
  // Clamps the position to the bounds.
  void SetPos(int position);
  int GetPos() const { return position_; }
  void SetStep(int step) { step_ = step; }
  // position += step, clamped; returns the previous position.
  int StepIt();

  int Low() const { return low_; }
  int High() const { return high_; }
  int Range() const { return range_; }

  // The fill picture, tiled from the filled part's top-left corner. Returns 0, or 1 when the
  // picture's size cannot be read (a null picture), in which case no fill picture is kept.
  int SetBitmap(const QPixmap& fill);
  // The same by bitmap id (Bitmaps.h).
  int SetBitmap(BitmapSet set, int bitmapId);
  bool HasBitmap() const { return !fill_.isNull(); }

  // Background under the fill; RGB(62,60,58) unless changed (the installer uses black).
  void SetBackgroundColour(const QColor& colour);

  // Done percentage: integer part of (|low| + position) * 100 / range. With the launcher's
  // range 1 to 100 the bar is full from position 98 on.
  int Percent() const;
  // The part of the client area the fill picture covers now.
  QRect FillRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect InnerRect() const;

  int low_ = 0;
  int high_ = 100;
  int range_ = 100;
  int step_ = 0;
  int position_ = 0;
  QPixmap fill_;
  QColor background_{62, 60, 58};
};
