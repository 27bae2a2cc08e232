/*
 * A progress bar that keeps its own signed bounds and position, derives a percentage from them
 * and, with a fill picture set, paints that share of its inner area itself; each change of range,
 * position or picture ends in a repaint.
 */
#include "common/controls/CProgressCtrlST.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

CProgressCtrlST::CProgressCtrlST(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  QProgressBar::setRange(m_low, m_high);
  QProgressBar::setValue(m_position);
}

void CProgressCtrlST::SetRange(int low, int high) {
  m_low = low;
  m_high = high;
  long long range = std::llabs(static_cast<long long>(high) - low);
  // The span is worked out in 64 bits so bounds such as INT32_MIN and INT32_MAX cannot overflow;
  // it is capped at INT32_MAX, and an empty span becomes 1 so Percent never divides by zero.
  m_range = range == 0 ? 1 : static_cast<int>(std::min<long long>(range, 0x7FFFFFFF));
  // QProgressBar needs min <= max, so reversed bounds are passed sorted; the current position is
  // then re-clamped to the new bounds.
  QProgressBar::setRange(std::min(low, high), std::max(low, high));
  SetPos(m_position);
}

void CProgressCtrlST::SetPos(int position) {
  m_position = std::clamp(position, std::min(m_low, m_high), std::max(m_low, m_high));
  QProgressBar::setValue(m_position);
  update();
}

int CProgressCtrlST::StepIt() {
  int previous = m_position;
  // Summed in 64 bits, then narrowed to int before SetPos clamps it into the bounds.
  long long next = static_cast<long long>(m_position) + m_step;
  SetPos(static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
  return previous;
}

int CProgressCtrlST::SetBitmap(const QPixmap& fill) {
  if (fill.isNull() || fill.width() <= 0 || fill.height() <= 0) {
    m_fill = QPixmap();
    update();
    return 1;
  }
  m_fill = fill;
  update();
  return 0;
}

int CProgressCtrlST::SetBitmap(BitmapSet set, int bitmapId) {
  return SetBitmap(LoadBitmap(set, bitmapId));
}

void CProgressCtrlST::SetBackgroundColour(const QColor& colour) {
  m_background = colour;
  update();
}

int CProgressCtrlST::Percent() const {
  // Example: bounds 1 to 100 give range 99; position 97 gives 98 * 100 / 99 = 98, position 98
  // gives 99 * 100 / 99 = 100.
  long long done = std::llabs(static_cast<long long>(m_low)) + m_position;
  return static_cast<int>(std::min<long long>(done * 100 / m_range, INT32_MAX));
}

QRect CProgressCtrlST::InnerRect() const {
  return rect().adjusted(1, 1, -1, -1);
}

QRect CProgressCtrlST::FillRect() const {
  QRect inner = InnerRect();
  // A widget two pixels wide or high has no inner area and so gets no fill.
  if (inner.width() <= 0 || inner.height() <= 0) return QRect();
  long long q = std::max(0, Percent());
  if (orientation() == Qt::Vertical) {
    // Up from the bottom edge, never past the top of the inner area.
    int height = static_cast<int>(std::min<long long>(inner.height() * q / 100, inner.height()));
    return QRect(inner.left(), inner.bottom() + 1 - height, inner.width(), height);
  }
  // From the left edge, never past the right of the inner area.
  int width = static_cast<int>(std::min<long long>(inner.width() * q / 100, inner.width()));
  return QRect(inner.left(), inner.top(), width, inner.height());
}

void CProgressCtrlST::paintEvent(QPaintEvent* event) {
  if (m_fill.isNull()) {
    QProgressBar::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.fillRect(rect(), m_background);
  QRect fill = FillRect();
  if (!fill.isEmpty()) {
    // Tiles start at the inner area's top-left corner.
    QPoint offset = fill.topLeft() - InnerRect().topLeft();
    painter.drawTiledPixmap(fill, m_fill, QPoint(offset.x() % m_fill.width(), offset.y() % m_fill.height()));
  }
}
