/*
 * Builds the two message box skins; each button entry lists control id, position, normal, pressed,
 * hover, disabled and mask bitmap ids, result and the layouts that show it.
 */
#include "common/controls/MsgBoxSkin.h"

using ShownIn = MsgBoxButtonSkin::ShownIn;

MsgBoxSkin MsgBoxSkin::Launcher() {
  MsgBoxSkin skin;
  skin.bitmaps = BitmapSet::Launcher;
  skin.background = 132;
  skin.titleRect = QRect(173, 31, 175, 46);
  skin.messageRect = QRect(25, 83, 418, 81);
  skin.buttons = {
      {1005, QPoint(88, 200), 137, 142, 137, 137, 141, 1, ShownIn::StandardLayouts},
      {1006, QPoint(288, 200), 134, 140, 134, 134, 139, 2, ShownIn::StandardLayouts},
      {1033, QPoint(88, 200), 196, 197, 196, 196, 195, 4, ShownIn::ExitLayout},
      {1032, QPoint(288, 200), 199, 200, 199, 199, 198, 3, ShownIn::ExitLayout},
  };
  return skin;
}

MsgBoxSkin MsgBoxSkin::Installer() {
  MsgBoxSkin skin;
  skin.bitmaps = BitmapSet::Installer;
  skin.background = 154;
  skin.titleRect = QRect(0, 28, 519, 46);
  skin.messageRect = QRect(25, 120, 469, 81);
  // The ShownIn::Never entry is created but kept hidden by QMMsgBox; its zero ids give no pressed
  // or hover picture, the normal one when disabled, and no mask.
  skin.buttons = {
      {1016, QPoint(88, 200), 152, 153, 152, 152, 151, 1, ShownIn::StandardLayouts},
      {1017, QPoint(288, 200), 149, 150, 149, 149, 148, 2, ShownIn::StandardLayouts},
      {1001, QPoint(418, 0), 155, 0, 0, 0, 0, 2, ShownIn::Never},
  };
  return skin;
}
