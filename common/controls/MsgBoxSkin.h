// What a message box looks like: background picture, label places and fonts, and the picture
// buttons with the result each gives and the layouts that show it. The launcher's box and the
// installer's variant are two skins of the same box.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <vector>

#include "common/controls/Bitmaps.h"

struct MsgBoxButtonSkin {
  enum class ShownIn { StandardLayouts, ExitLayout, Never };
  int controlId;
  QPoint position;
  int normal, pressed, hover, disabled, mask;  // bitmap ids, as CxSkinButton::SetPictures takes them
  int result;                                  // what the box returns when it is clicked
  ShownIn shownIn;
};

struct MsgBoxSkin {
  BitmapSet bitmaps = BitmapSet::Launcher;
  int background = 0;
  QRect titleRect;
  QRect messageRect;
  int titleFontHeight = 35, titleFontWeight = 500;
  int messageFontHeight = 25, messageFontWeight = 200;
  QColor textColour = Qt::white;
  std::vector<MsgBoxButtonSkin> buttons;

  // The launcher's QMMsgBox: background 132, confirm 1005, cancel 1006, exit 1033, tray 1032.
  static MsgBoxSkin Launcher();
  // The installer's variant: background 154, confirm 1016, cancel 1017, hidden close 1001.
  static MsgBoxSkin Installer();
};
