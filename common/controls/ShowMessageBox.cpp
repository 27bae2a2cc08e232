/*
 * Shows the launcher's message box from any thread. Both ShowMessageBox overloads and the Qt-free
 * handler go through RunBox, wrapped in RunOnUiThread, so the box is built and run on the UI
 * thread while a calling worker waits. The Qt-free handler turns its platform owner handle into a
 * parent widget through the Owners table, which RegisterMessageBoxOwner fills.
 * InstallMessageBoxHandler installs the QtMessagePump before it sets the handler.
 */
#include "common/controls/ShowMessageBox.h"

#include <QPointer>
#include <QWidget>
#include <map>

#include "common/controls/QMMsgBox.h"
#include "common/controls/QtMessagePump.h"

namespace {

// Owner handles of the Qt-free calls; only touched on the UI thread.
std::map<platform::WindowHandle, QPointer<QWidget>>& Owners() {
  // QPointer becomes null when its widget is destroyed, so an entry left behind yields a null
  // parent instead of a dangling one.
  static std::map<platform::WindowHandle, QPointer<QWidget>> owners;
  return owners;
}

int RunBox(const QString& text, const QString& title, QWidget* parent, int layout, const MsgBoxSkin& skin) {
  QMMsgBox box(parent, layout, skin);
  if (!title.isEmpty()) box.SetTitle(title);
  if (!text.isEmpty()) box.SetMessage(text);
  return box.exec();
}

}  // namespace

int ShowMessageBox(const QString& text, const QString& title, QWidget* parent, int layout) {
  return ShowMessageBox(text, title, parent, layout, MsgBoxSkin::Launcher());
}

int ShowMessageBox(const QString& text, const QString& title, QWidget* parent, int layout, const MsgBoxSkin& skin) {
  // The lambda captures by reference because RunOnUiThread returns only after the work has run;
  // with no application the answer is kResultCancel.
  return RunOnUiThread([&] { return RunBox(text, title, parent, layout, skin); }, QMMsgBox::kResultCancel);
}

void InstallMessageBoxHandler() {
  QtMessagePump::Install();
  SetMessageBoxHandler(
      [](const std::u16string& text, const std::u16string& title, platform::WindowHandle owner, int layout) {
        return RunOnUiThread(
            [&] {
              // This runs on the UI thread, the only thread that touches Owners; an owner that was
              // never registered gives a box with no parent.
              auto it = Owners().find(owner);
              QWidget* parent = it == Owners().end() ? nullptr : it->second.data();
              return RunBox(QString::fromStdU16String(text), QString::fromStdU16String(title), parent, layout,
                            MsgBoxSkin::Launcher());
            },
            QMMsgBox::kResultCancel);
      });
}

void RegisterMessageBoxOwner(platform::WindowHandle owner, QWidget* widget) {
  if (widget) {
    Owners()[owner] = widget;
  } else {
    Owners().erase(owner);
  }
}
