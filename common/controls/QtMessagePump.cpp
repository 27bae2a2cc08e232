#include "common/controls/QtMessagePump.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Relay message: lParam points to the caller's work, which runs on the UI thread.
constexpr uint32_t kRunWorkMessage = 0x7F01;

QtMessagePump* g_pump = nullptr;
std::atomic<platform::WindowHandle> g_relayWindow{0};

}  // namespace

void QtMessagePump::Install() {
  if (g_pump) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  // Lives for the rest of the process: worker threads may still wake it while the program ends.
  g_pump = new QtMessagePump();
  QtMessagePump* pump = g_pump;
  g_relayWindow = platform::CreateMessageWindow(
      "QM_UI_RELAY_WINDOW", [](uint32_t message, platform::WParam, platform::LParam lParam) -> platform::LResult {
        if (message != kRunWorkMessage || lParam == 0) return 0;
        return (*reinterpret_cast<const std::function<int()>*>(lParam))();
      });
  platform::SetMessageWakeHook([pump] { pump->Schedule(); });
  // Calls queued before the hook existed.
  pump->Schedule();
}

platform::WindowHandle QtMessagePump::RelayWindow() {
  return g_relayWindow;
}

void QtMessagePump::Schedule() {
  // One pending invocation at a time; Pump clears the flag before it drains the queue, so a
  // call queued meanwhile is either drained now or schedules the next run.
  if (m_scheduled.exchange(true)) return;
  QMetaObject::invokeMethod(this, &QtMessagePump::Pump, Qt::QueuedConnection);
}

void QtMessagePump::Pump() {
  m_scheduled = false;
  platform::ProcessPendingMessages();
}

int RunOnUiThread(const std::function<int()>& work, int fallback) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return fallback;
  if (QThread::currentThread() == app->thread()) return work();
  if (platform::WindowHandle relay = QtMessagePump::RelayWindow()) {
    // The platform's send: this thread still handles calls to its own windows while it waits.
    return static_cast<int>(
        platform::SendMessage(relay, kRunWorkMessage, 0, reinterpret_cast<platform::LParam>(&work)));
  }
  int result = fallback;
  QMetaObject::invokeMethod(
      app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
  return result;
}
