#include "common/controls/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool WindowDrag::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  QWindow* handle = window_->window()->windowHandle();
  if (handle && handle->startSystemMove()) return true;
  dragging_ = true;
  grabOffset_ = event->globalPosition().toPoint() - window_->window()->frameGeometry().topLeft();
  return true;
}

bool WindowDrag::Move(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return false;
  window_->window()->move(event->globalPosition().toPoint() - grabOffset_);
  return true;
}

bool WindowDrag::Release(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return false;
  dragging_ = false;
  return true;
}
