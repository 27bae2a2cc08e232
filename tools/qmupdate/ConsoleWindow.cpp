/*
 * Creates a message window whose callback hands every message to the stored handler and answers
 * zero; the destructor destroys that window.
 */
#include "tools/qmupdate/ConsoleWindow.h"

ConsoleWindow::ConsoleWindow(Handler handler) : m_handler(std::move(handler)) {
  m_hWnd =
      platform::CreateMessageWindow("QMUPDATE_CONSOLE", [this](uint32_t m, platform::WParam w, platform::LParam l) {
        m_handler(m, w, l);
        return platform::LResult{0};
      });
}

ConsoleWindow::~ConsoleWindow() {
  platform::DestroyMessageWindow(m_hWnd);
}
