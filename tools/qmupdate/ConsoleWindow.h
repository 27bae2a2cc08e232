// The console updater's main window: an invisible message window that hands every notification
// of the procedure to the console.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/message_window.h"

class ConsoleWindow {
 public:
  using Handler = std::function<void(uint32_t, platform::WParam, platform::LParam)>;
  explicit ConsoleWindow(Handler handler);
  ~ConsoleWindow();
  ConsoleWindow(const ConsoleWindow&) = delete;
  ConsoleWindow& operator=(const ConsoleWindow&) = delete;
  platform::WindowHandle handle() const { return m_hWnd; }

 private:
  Handler m_handler;
  platform::WindowHandle m_hWnd = 0;
};
