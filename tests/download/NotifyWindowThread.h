// A "user-interface thread" for download tests: owns a message window, runs its loop, and
// records every downloader notification together with what the downloader reported back.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "download/CAutoDownload.h"
#include "platform/clock.h"
#include "platform/message_window.h"

namespace qmtest {

// One handled notification: the message and wParam as sent, the downloader taken from lParam, what
// that downloader reported while the window handled it, and the tick and thread of handling.
struct DownloadNotification {
  uint32_t message = 0;
  platform::WParam wParam = 0;
  CAutoDownload* sender = nullptr;
  uint32_t state = 0;
  bool hasProgress = false;
  int64_t total = 0;
  int64_t received = 0;
  int32_t speed = 0;
  uint32_t tick = 0;
  std::thread::id thread;
};

class NotifyWindowThread {
 public:
  // onMessage runs on the window's thread after the notification has been recorded.
  using Hook = std::function<void(const DownloadNotification&)>;
  // The constructor waits until the thread has made the window, so window() is valid on return;
  // ready lives on the constructor's stack, which stays alive through that wait.
  explicit NotifyWindowThread(Hook onMessage = nullptr) : m_hook(std::move(onMessage)) {
    std::atomic<bool> ready{false};
    m_thread = std::thread([this, &ready] {
      m_threadId = std::this_thread::get_id();
      m_window = platform::CreateMessageWindow(
          "TestDownloadNotify",
          [this](uint32_t message, platform::WParam w, platform::LParam l) { return Handle(message, w, l); });
      ready = true;
      // The loop runs until the destructor sets m_quit; the window is then destroyed on the thread
      // that made it.
      platform::RunMessageLoopUntil([this] { return m_quit.load(); });
      platform::DestroyMessageWindow(m_window);
    });
    while (!ready) std::this_thread::yield();
  }
  ~NotifyWindowThread() {
    m_quit = true;
    m_thread.join();
  }

  platform::WindowHandle window() const { return m_window; }
  std::thread::id threadId() const { return m_threadId; }
  std::vector<DownloadNotification> Notifications() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_notifications;
  }
  // Keeps only state messages, in the order they arrived.
  std::vector<uint32_t> States() const {
    std::vector<uint32_t> states;
    for (const auto& n : Notifications()) {
      if (n.message == DOWNLOAD_MSG_STATE) states.push_back(n.state);
    }
    return states;
  }

 private:
  // The sender is queried inside the handler, so each record holds the downloader's values at
  // handling time, not at sending time.
  platform::LResult Handle(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (message != DOWNLOAD_MSG_STATE && message != DOWNLOAD_MSG_PROGRESS) return 0;
    DownloadNotification n;
    n.message = message;
    n.wParam = wParam;
    n.sender = reinterpret_cast<CAutoDownload*>(lParam);
    n.state = n.sender->GetState();
    n.hasProgress = n.sender->GetProgress(&n.total, &n.received);
    n.speed = n.sender->GetSpeed(0, 0);
    n.tick = platform::TickCount();
    n.thread = std::this_thread::get_id();
    {
      // Tests read the list from their own thread, so pushes and copies go under m_mutex.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_notifications.push_back(n);
    }
    // The hook runs outside the lock, so it can call Notifications or States without deadlock.
    if (m_hook) m_hook(n);
    return 0;
  }

  Hook m_hook;
  std::thread m_thread;
  std::thread::id m_threadId;
  platform::WindowHandle m_window = 0;
  std::atomic<bool> m_quit{false};
  mutable std::mutex m_mutex;
  std::vector<DownloadNotification> m_notifications;
};

}  // namespace qmtest
