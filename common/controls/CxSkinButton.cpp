#include "common/controls/CxSkinButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "common/controls/BitmapRegion.h"

CxSkinButton::CxSkinButton(QWidget* parent, int commandId) : QAbstractButton(parent), commandId_(commandId) {
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, Qt::white);
  setPalette(palette);
  connect(this, &QAbstractButton::clicked, this, [this] { emit Command(commandId_); });
}

void CxSkinButton::SetPictures(BitmapSet set, int normal, int pressed, int hover, int disabled, int mask) {
  QImage maskImage;
  if (mask != 0) maskImage = LoadBitmap(set, mask).toImage();
  SetPictures(LoadBitmap(set, normal), LoadBitmap(set, pressed), LoadBitmap(set, hover), LoadBitmap(set, disabled),
              maskImage);
}

void CxSkinButton::SetPictures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover,
                               const QPixmap& disabled, const QImage& mask) {
  normal_ = normal;
  pressed_ = pressed;
  hover_ = hover;
  disabled_ = disabled.isNull() ? normal : disabled;
  maskImage_ = mask;
  if (!normal_.isNull()) resize(normal_.size());
  // A hidden widget gets its resize event only when shown; shape it now.
  UpdateShape();
  update();
}

CxSkinButton::Look CxSkinButton::CurrentLook() const {
  if (!isEnabled()) return Look::Disabled;
  if (isDown() || isChecked()) return Look::Pressed;
  if (hovered_ && !hover_.isNull()) return Look::Hover;
  return Look::Normal;
}

QSize CxSkinButton::sizeHint() const { return normal_.isNull() ? QSize(16, 16) : normal_.size(); }

void CxSkinButton::paintEvent(QPaintEvent*) {
  if (nothingLeft_) return;
  const QPixmap* picture = &normal_;
  switch (CurrentLook()) {
    case Look::Disabled: picture = &disabled_; break;
    case Look::Pressed: picture = &pressed_; break;
    case Look::Hover: picture = &hover_; break;
    case Look::Normal: break;
  }
  // A state whose picture is missing shows the normal one rather than vanishing.
  if (picture->isNull()) picture = &normal_;
  QPainter painter(this);
  // The widget mask keeps the cut-away parts showing what lies behind.
  if (!picture->isNull()) painter.drawPixmap(rect(), *picture);
  if (!text().isEmpty()) {
    QRect textRect = rect();
    if (CurrentLook() == Look::Pressed) textRect.translate(1, 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
  }
}

void CxSkinButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  if (!hovered_) {
    hovered_ = true;
    update();
    emit HoverEntered();
  }
}

void CxSkinButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (hovered_) {
    hovered_ = false;
    update();
    emit HoverLeft();
  }
}

void CxSkinButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  UpdateShape();
}

void CxSkinButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) update();
}

bool CxSkinButton::hitButton(const QPoint& pos) const {
  if (nothingLeft_) return false;
  if (maskImage_.isNull()) return rect().contains(pos);
  return mask().contains(pos);
}

void CxSkinButton::UpdateShape() {
  if (maskImage_.isNull()) {
    SetNothingLeft(false);
    clearMask();
    return;
  }
  // The mask is drawn at the picture's size; a stretched button stretches its shape too.
  const QImage& source =
      maskImage_.size() == size() ? maskImage_ : maskImage_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  QRegion region = RegionFromBitmap(source);
  SetNothingLeft(region.isEmpty());
  if (region.isEmpty()) {
    clearMask();
  } else {
    setMask(region);
  }
}

void CxSkinButton::SetNothingLeft(bool nothingLeft) {
  if (nothingLeft == nothingLeft_) return;
  nothingLeft_ = nothingLeft;
  // Qt takes an empty mask for no mask at all, so a button cut away entirely steps aside by
  // itself: it draws nothing and lets the mouse through. A button that let the mouse through
  // before keeps doing so afterwards.
  if (nothingLeft) {
    mouseTransparentBefore_ = testAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  } else {
    setAttribute(Qt::WA_TransparentForMouseEvents, mouseTransparentBefore_);
  }
  update();
}
