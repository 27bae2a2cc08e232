/*
 * One handler is kept behind a mutex; ShowMessageBox copies it under the lock and calls the copy
 * unlocked, so a box awaiting the user never blocks SetMessageBoxHandler.
 */
#include "common/base/MessageBoxHook.h"

#include <mutex>

namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(g_handlerMutex);
  g_handler = std::move(handler);
}

int ShowMessageBox(const std::u16string& text, const std::u16string& title, platform::WindowHandle owner, int layout) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    handler = g_handler;
  }
  if (!handler) return 2;
  return handler(text, title, owner, layout);
}
