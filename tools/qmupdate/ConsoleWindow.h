// The console updater's main window: prints every notification as a readable line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/message_window.h"

class ConsoleWindow {
 public:
  explicit ConsoleWindow(FILE* out);
  // Called for every notification after it was printed (the console reports its events here).
  std::function<void(uint32_t, platform::WParam, platform::LParam)> onNotification;
  ~ConsoleWindow();
  platform::WindowHandle handle() const { return m_hWnd; }

  // The readable line of a notification, or "" for one that prints nothing.
  static std::string Describe(uint32_t message, platform::WParam wParam, platform::LParam lParam);

 private:
  platform::LResult Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam);

  FILE* m_out;
  platform::WindowHandle m_hWnd = 0;
  uint32_t m_lastProgressPercent = 101;
};
