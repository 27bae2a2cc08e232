// A push button drawn entirely from pictures (normal, pressed, hover, disabled) and optionally
// shaped by a mask picture: the mask's pure white pixels are cut away, so the parent shows
// through there and clicks there reach the window behind. An all-white mask leaves nothing of
// the button: it is not seen and cannot be clicked.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

#include "common/controls/Bitmaps.h"

class CxSkinButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look { Normal, Pressed, Hover, Disabled };

  explicit CxSkinButton(QWidget* parent = nullptr, int commandId = 0);

  // Bitmap ids of the set (Bitmaps.h). hover 0: no hover picture; disabled 0: the normal
  // picture; mask 0: no shape. Replaces the pictures set before and resizes the button to the
  // normal picture's size.
  void SetPictures(BitmapSet set, int normal, int pressed, int hover, int disabled, int mask);
  // The same with pictures at hand; null pictures play the part of id 0.
  void SetPictures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover, const QPixmap& disabled,
                   const QImage& mask);

  QSize PictureSize() const { return normal_.size(); }
  bool HasShape() const { return !maskImage_.isNull(); }
  // True when the mask cuts the whole button away.
  bool NothingLeft() const { return nothingLeft_; }
  bool IsHovered() const { return hovered_; }
  // The picture the button draws in its present state.
  Look CurrentLook() const;
  QSize sizeHint() const override;

 signals:
  // A click: press and release over the button.
  void Command(int commandId);
  // The mouse came onto / left the button.
  void HoverEntered();
  void HoverLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void UpdateShape();
  void SetNothingLeft(bool nothingLeft);

  int commandId_;
  QPixmap normal_, pressed_, hover_, disabled_;
  QImage maskImage_;
  bool hovered_ = false;
  bool nothingLeft_ = false;
  bool mouseTransparentBefore_ = false;
};
