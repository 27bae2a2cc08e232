/*
 * Lets a window be dragged by its background. Press starts the platform's own move when it is
 * accepted; otherwise it records the grab offset, which Move uses until Release clears the drag.
 */
#include "common/controls/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

bool WindowDrag::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  QWindow* handle = m_window->window()->windowHandle();
  // When the system move starts, m_dragging stays false, so Move and Release ignore the events
  // that follow.
  if (handle && handle->startSystemMove()) return true;
  m_dragging = true;
  m_grabOffset = event->globalPosition().toPoint() - m_window->window()->frameGeometry().topLeft();
  return true;
}

bool WindowDrag::Move(QMouseEvent* event) {
  if (!m_dragging || !(event->buttons() & Qt::LeftButton)) return false;
  m_window->window()->move(event->globalPosition().toPoint() - m_grabOffset);
  return true;
}

bool WindowDrag::Release(QMouseEvent* event) {
  if (!m_dragging || event->button() != Qt::LeftButton) return false;
  m_dragging = false;
  return true;
}
