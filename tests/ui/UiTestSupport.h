// Small helpers for driving widgets in tests without a real mouse or keyboard.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <functional>

class QWidget;
class QMMsgBox;

namespace uitest {

// A press and release of the left button at pos (widget coordinates).
void Click(QWidget* widget, const QPoint& pos);
void Press(QWidget* widget, const QPoint& pos);
void MoveTo(QWidget* widget, const QPoint& pos, bool leftButtonDown);
void Release(QWidget* widget, const QPoint& pos);
void SendKey(QWidget* widget, int key);

// The message box shown at the moment, or null.
QMMsgBox* OpenBox();
// Calls answer on the UI thread with the first message box that appears.
void WhenBoxOpens(std::function<void(QMMsgBox*)> answer);
// Runs the event loop until done() or the time-out; true when done() became true.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 5000);

QPixmap SolidPixmap(const QSize& size, const QColor& colour);
// A mask picture: black, with pure white squares of the given size in the four corners.
QImage MaskWithWhiteCorners(const QSize& size, int corner);

}  // namespace uitest
