// The programs' pictures by the resource id the windows use (130 the launcher's background,
// 132 the message box, ...). The launcher and the installer number their pictures
// independently, so every load names the program's set.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

enum class BitmapSet { Launcher, Installer };

// The picture with this id from the set; a null pixmap when there is none (id 0 included).
// Needs a QGuiApplication.
QPixmap LoadBitmap(BitmapSet set, int id);
// The same picture as an image (usable from any thread).
QImage LoadBitmapImage(BitmapSet set, int id);
// The application icon (resource 128 of both programs).
QIcon LoadAppIcon();
