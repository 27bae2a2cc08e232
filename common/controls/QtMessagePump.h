// Runs the platform's message windows (platform/message_window.h) on Qt's event loop: once
// installed on the UI thread, calls that other threads send to windows of the UI thread are
// handled there as soon as the event loop runs, nested loops of modal boxes included.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "platform/message_window.h"

class QtMessagePump : public QObject {
  Q_OBJECT

 public:
  // Installs the pump for the calling thread, which must be the application's thread (a
  // QCoreApplication must exist). Further calls do nothing.
  static void Install();
  // A message window of the UI thread through which other threads run work there.
  static platform::WindowHandle RelayWindow();

 private:
  QtMessagePump() = default;
  void Schedule();
  void Pump();

  std::atomic<bool> scheduled_{false};
};

// Runs work on the application's (UI) thread and returns its result. On the UI thread it runs
// directly; from another thread the caller waits while the UI keeps running (through the
// pump's relay window when the pump is installed, otherwise a blocking queued call). Returns
// fallback when there is no application.
int RunOnUiThread(const std::function<int()>& work, int fallback = 0);
