// The launcher's message box for code that does not use the UI toolkit (the procedures and the
// patch engine): the UI installs a handler once (InstallMessageBoxHandler in ShowMessageBox.h),
// and these calls then show the box from any thread, owned by the given window.
#pragma once

#include <functional>
#include <string>

#include "platform/message_window.h"

using MessageBoxHandler = std::function<int(const std::u16string& text, const std::u16string& title,
                                            platform::WindowHandle owner, int layout)>;

// Replaces the handler (an empty one removes it). Safe from any thread.
void SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the box and returns its result: 1 confirm, 2 cancel, 3 tray, 4 exit. Without a handler
// (no user interface) nobody can answer, and the result is 2 (cancel).
int ShowMessageBox(const std::u16string& text, const std::u16string& title, platform::WindowHandle owner,
                   int layout = 0);
