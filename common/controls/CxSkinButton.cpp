#include "common/controls/CxSkinButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "common/controls/BitmapRegion.h"

CxSkinButton::CxSkinButton(QWidget* parent, int commandId) : QAbstractButton(parent), m_commandId(commandId) {
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, Qt::white);
  setPalette(palette);
  connect(this, &QAbstractButton::clicked, this, [this] { emit Command(m_commandId); });
}

void CxSkinButton::SetPictures(BitmapSet set, int normal, int pressed, int hover, int disabled, int mask) {
  QImage maskImage;
  if (mask != 0) maskImage = LoadBitmap(set, mask).toImage();
  SetPictures(LoadBitmap(set, normal), LoadBitmap(set, pressed), LoadBitmap(set, hover), LoadBitmap(set, disabled),
              maskImage);
}

void CxSkinButton::SetPictures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover,
                               const QPixmap& disabled, const QImage& mask) {
  m_normal = normal;
  m_pressed = pressed;
  m_hover = hover;
  m_disabled = disabled.isNull() ? normal : disabled;
  m_maskImage = mask;
  if (!m_normal.isNull()) resize(m_normal.size());
  // A hidden widget gets its resize event only when shown; shape it now.
  UpdateShape();
  update();
}

CxSkinButton::Look CxSkinButton::CurrentLook() const {
  if (!isEnabled()) return Look::Disabled;
  if (isDown() || isChecked()) return Look::Pressed;
  if (m_hovered && !m_hover.isNull()) return Look::Hover;
  return Look::Normal;
}

QSize CxSkinButton::sizeHint() const {
  return m_normal.isNull() ? QSize(16, 16) : m_normal.size();
}

void CxSkinButton::paintEvent(QPaintEvent*) {
  if (m_nothingLeft) return;
  const QPixmap* picture = &m_normal;
  switch (CurrentLook()) {
    case Look::Disabled:
      picture = &m_disabled;
      break;
    case Look::Pressed:
      picture = &m_pressed;
      break;
    case Look::Hover:
      picture = &m_hover;
      break;
    case Look::Normal:
      break;
  }
  // A state whose picture is missing shows the normal one rather than vanishing.
  if (picture->isNull()) picture = &m_normal;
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
  if (!m_hovered) {
    m_hovered = true;
    update();
    emit HoverEntered();
  }
}

void CxSkinButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (m_hovered) {
    m_hovered = false;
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
  if (m_nothingLeft) return false;
  if (m_maskImage.isNull()) return rect().contains(pos);
  return mask().contains(pos);
}

void CxSkinButton::UpdateShape() {
  if (m_maskImage.isNull()) {
    SetNothingLeft(false);
    clearMask();
    return;
  }
  // The mask is drawn at the picture's size; a stretched button stretches its shape too.
  const QImage& source = m_maskImage.size() == size()
                             ? m_maskImage
                             : m_maskImage.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  QRegion region = RegionFromBitmap(source);
  SetNothingLeft(region.isEmpty());
  if (region.isEmpty()) {
    clearMask();
  } else {
    setMask(region);
  }
}

void CxSkinButton::SetNothingLeft(bool nothingLeft) {
  if (nothingLeft == m_nothingLeft) return;
  m_nothingLeft = nothingLeft;
  // Qt takes an empty mask for no mask at all, so a button cut away entirely steps aside by
  // itself: it draws nothing and lets the mouse through. A button that let the mouse through
  // before keeps doing so afterwards.
  if (nothingLeft) {
    m_mouseTransparentBefore = testAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  } else {
    setAttribute(Qt::WA_TransparentForMouseEvents, m_mouseTransparentBefore);
  }
  update();
}
