/*
 * Show builds a skinned box on the stack, sets only a non-empty caption or text, and returns
 * exec's result.
 */
#include "installer/CQMMsgBox.h"

CQMMsgBox::CQMMsgBox(QWidget* parent) : QMMsgBox(parent, kLayoutStandard, MsgBoxSkin::Installer()) {}

int CQMMsgBox::Show(const QString& text, const QString& caption, QWidget* parent) {
  CQMMsgBox box(parent);
  if (!caption.isEmpty()) box.SetTitle(caption);
  if (!text.isEmpty()) box.SetMessage(text);
  return box.exec();
}
