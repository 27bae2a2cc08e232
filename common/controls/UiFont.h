// The launcher's text face "微软雅黑" (Microsoft YaHei), falling back to an installed CJK face
// (WenQuanYi Micro Hei from fonts-wqy-microhei, Noto Sans CJK) where it is missing.
#pragma once

#include <QFont>
#include <QString>

// The face used for "微软雅黑" on this machine.
QString UiFontFamily();
// A font of the given cell height in pixels (a line of text is at most that tall, as a
// positive font height is understood by the system) and weight (100-900; 400 normal).
QFont MakeUiFont(int cellHeight, int weight = 400);
// The same in the default face, for text whose face is left to the system (the installer's
// labels).
QFont MakeDefaultFaceFont(int cellHeight, int weight = 400);
