// The programs' pictures by the resource id the windows use (130 the launcher's background,
// 132 the message box, ...). The launcher and the installer number their pictures
// independently, so each program selects its set once at start-up; the launcher's is the default.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

enum class BitmapSet { Launcher, Installer };

// Chooses the set LoadBitmap(id) reads from (process-wide; call on the UI thread at start-up).
void SelectBitmapSet(BitmapSet set);
BitmapSet SelectedBitmapSet();

// The picture with this id from the selected set; a null pixmap when there is none (id 0
// included). Needs a QGuiApplication.
QPixmap LoadBitmap(int id);
QPixmap LoadBitmap(BitmapSet set, int id);
// The same picture as an image (usable from any thread).
QImage LoadBitmapImage(BitmapSet set, int id);
// The application icon (resource 128 of both programs).
QIcon LoadAppIcon();
