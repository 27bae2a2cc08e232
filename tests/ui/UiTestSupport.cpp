/*
 * Drives widgets in tests by building Qt mouse and key events and delivering them synchronously
 * with QApplication::sendEvent, so each handler has run before the helper returns. Press, MoveTo
 * and Release share SendMouse, and Click is a Press followed by a Release at the same point.
 * WhenBoxOpens polls the visible top-level widgets from a timer and hands the first message box it
 * finds to a callback. SpinUntil pumps the event loop until a condition holds. The last two
 * helpers build plain pictures for image tests.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "common/controls/QMMsgBox.h"

namespace uitest {

namespace {

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  // The global position is derived from the widget-local one with mapToGlobal. The button argument
  // is the button that caused the event, and buttons is the button state after it.
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

void Press(QWidget* widget, const QPoint& pos) {
  SendMouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

void MoveTo(QWidget* widget, const QPoint& pos, bool leftButtonDown) {
  SendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, leftButtonDown ? Qt::LeftButton : Qt::NoButton);
}

void Release(QWidget* widget, const QPoint& pos) {
  // A release reports the left button as the cause, with no buttons still held afterwards.
  SendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

void Click(QWidget* widget, const QPoint& pos) {
  Press(widget, pos);
  Release(widget, pos);
}

void SendKey(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

QMMsgBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMMsgBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

void WhenBoxOpens(std::function<void(QMMsgBox*)> answer) {
  // The timer is parented to qApp, so it lives on if no box ever opens. It polls every 5 ms, and
  // only while some event loop is running.
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    if (QMMsgBox* box = OpenBox()) {
      // The timer is stopped before answer runs, so an event loop started inside answer cannot
      // deliver the same box a second time. deleteLater is used because the timer is still inside
      // its own timeout signal.
      timer->stop();
      timer->deleteLater();
      answer(box);
    }
  });
  timer->start();
}

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // done() is checked before the clock, so a condition already true returns true even when
    // timeoutMs is 0.
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

QPixmap SolidPixmap(const QSize& size, const QColor& colour) {
  QPixmap pixmap(size);
  pixmap.fill(colour);
  return pixmap;
}

QImage MaskWithWhiteCorners(const QSize& size, int corner) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(Qt::black);
  QPainter p(&mask);
  // These are the top-left corners of the four squares. If corner is more than half the width or
  // height, the squares overlap.
  for (QPoint at : {QPoint(0, 0), QPoint(size.width() - corner, 0), QPoint(0, size.height() - corner),
                    QPoint(size.width() - corner, size.height() - corner)}) {
    p.fillRect(QRect(at, QSize(corner, corner)), Qt::white);
  }
  return mask;
}

}  // namespace uitest
