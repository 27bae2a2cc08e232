// Moving a frameless window by pressing anywhere on its background: the window manager's
// own move where the platform offers one, otherwise the window follows the mouse.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDrag {
 public:
  explicit WindowDrag(QWidget* window) : m_window(window) {}
  // Call from the window's mouse handlers; each returns true when it used the event.
  bool Press(QMouseEvent* event);
  bool Move(QMouseEvent* event);
  bool Release(QMouseEvent* event);

 private:
  QWidget* m_window;
  bool m_dragging = false;
  QPoint m_grabOffset;
};
