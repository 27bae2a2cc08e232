// Showing the launcher's message box from anywhere: on the UI thread it runs the box modally;
// from another thread (a procedure's worker) it runs the box on the UI thread and waits for
// the answer while the UI stays live.
#pragma once

#include <QString>

#include "common/base/MessageBoxHook.h"
#include "common/controls/MsgBoxSkin.h"
#include "platform/message_window.h"

class QWidget;

// Creates a QMMsgBox with the parent (centred over it), sets the title and the message (each
// only when non-empty), runs it modally and returns 1 confirm, 2 cancel, 3 tray, 4 exit. The
// parent must outlive the call.
int ShowMessageBox(const QString& text, const QString& title, QWidget* parent = nullptr, int layout = 0);
// The same with another skin (the installer's box: MsgBoxSkin::Installer()).
int ShowMessageBox(const QString& text, const QString& title, QWidget* parent, int layout, const MsgBoxSkin& skin);

// Connects the Qt-free ShowMessageBox of MessageBoxHook.h to the box. Call once on the UI
// thread (it also installs the QtMessagePump).
void InstallMessageBoxHandler();
// Boxes asked for with this owner handle get the widget as parent. Call on the UI thread; the
// widget is forgotten when it is destroyed.
void RegisterMessageBoxOwner(platform::WindowHandle owner, QWidget* widget);
