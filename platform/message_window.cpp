/*
 * Keeps a global table from window handles to handlers and the queue of the thread that created
 * each window, and routes SendMessage through it. A send on the owning thread calls the handler
 * directly. Otherwise a Call is queued to the owner, whose condition variable and wake hook fire,
 * and the sender blocks on its own queue until Dispatch marks the call done, meanwhile running
 * calls that others queue to it. Owners drain their queue with ProcessPendingMessages or
 * RunMessageLoopUntil.
 */
#include "platform/message_window.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct ThreadQueue;

// One cross-thread send: its arguments, the result the owner writes, and the sender's queue, whose
// mutex guards done and result and whose condition variable wakes the waiting sender.
struct Call {
  WindowHandle window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
  bool done = false;
  LResult result = 0;
  std::shared_ptr<ThreadQueue> sender;
};

// One thread's inbox; mutex guards both calls and wakeHook.
struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::shared_ptr<Call>> calls;
  std::function<void()> wakeHook;
};

// Lookup copies a record out so the handler runs without g_windowsMutex held; proc is shared, so a
// copied record stays callable even after DestroyMessageWindow erases the entry.
struct WindowRecord {
  std::string className;
  std::shared_ptr<WindowProc> proc;
  std::shared_ptr<ThreadQueue> owner;
};

std::mutex g_windowsMutex;
std::map<WindowHandle, WindowRecord> g_windows;
// Handles start above 0, which means no window, and are never reused, because the counter only
// increases.
WindowHandle g_nextHandle = 0x1000;

// Created on a thread's first use; window records and pending calls share it, so it lives as long
// as any of them points to it.
std::shared_ptr<ThreadQueue>& CurrentQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  return queue;
}

bool Lookup(WindowHandle window, WindowRecord* record) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return false;
  *record = it->second;
  return true;
}

// The hook is copied under the lock and called after the lock is released, on the sending thread,
// so a hook that locks this queue does not deadlock.
void Enqueue(const std::shared_ptr<ThreadQueue>& owner, std::shared_ptr<Call> call) {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(owner->mutex);
    owner->calls.push_back(std::move(call));
    hook = owner->wakeHook;
  }
  owner->cv.notify_all();
  if (hook) hook();
}

// Counts nested Dispatch calls on this thread for InSendMessage; direct same-thread calls in
// SendMessage do not count.
thread_local int t_sentMessageDepth = 0;

// Runs on the owner's thread. A window destroyed since the send yields 0, and the sender is still
// released by setting done under its own mutex.
void Dispatch(const std::shared_ptr<Call>& call) {
  WindowRecord record;
  LResult result = 0;
  ++t_sentMessageDepth;
  if (Lookup(call->window, &record) && record.proc) result = (*record.proc)(call->message, call->wParam, call->lParam);
  --t_sentMessageDepth;
  {
    std::lock_guard<std::mutex> lock(call->sender->mutex);
    call->result = result;
    call->done = true;
  }
  call->sender->cv.notify_all();
}

std::shared_ptr<Call> PopCall(ThreadQueue& queue) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  if (queue.calls.empty()) return nullptr;
  auto call = queue.calls.front();
  queue.calls.pop_front();
  return call;
}

}  // namespace

WindowHandle CreateMessageWindow(const std::string& className, WindowProc proc) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  WindowHandle handle = g_nextHandle++;
  g_windows[handle] = WindowRecord{className, std::make_shared<WindowProc>(std::move(proc)), CurrentQueue()};
  return handle;
}

bool DestroyMessageWindow(WindowHandle window) {
  std::lock_guard<std::mutex> lock(g_windowsMutex);
  return g_windows.erase(window) > 0;
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  WindowRecord record;
  if (!Lookup(window, &record)) return 0;
  std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  // Same thread: the handler is called directly, since queuing it would leave this thread waiting
  // on itself.
  if (record.owner == self) return record.proc ? (*record.proc)(message, wParam, lParam) : 0;

  auto call = std::make_shared<Call>();
  call->window = window;
  call->message = message;
  call->wParam = wParam;
  call->lParam = lParam;
  call->sender = self;
  Enqueue(record.owner, call);

  // Wait for the owner, handling calls sent to this thread's own windows meanwhile.
  for (;;) {
    std::shared_ptr<Call> incoming;
    {
      std::unique_lock<std::mutex> lock(self->mutex);
      // Both wakeups arrive on this queue's condition variable: Dispatch of our call, and Enqueue
      // of a call sent to us. Running incoming calls here keeps two threads that send to each
      // other from blocking forever.
      self->cv.wait(lock, [&] { return call->done || !self->calls.empty(); });
      if (call->done) return call->result;
      incoming = self->calls.front();
      self->calls.pop_front();
    }
    Dispatch(incoming);
  }
}

bool InSendMessage() {
  return t_sentMessageDepth > 0;
}

int ProcessPendingMessages() {
  std::shared_ptr<ThreadQueue> self = CurrentQueue();
  int count = 0;
  while (auto call = PopCall(*self)) {
    Dispatch(call);
    ++count;
  }
  return count;
}

bool RunMessageLoopUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  std::shared_ptr<ThreadQueue> self = CurrentQueue();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    std::shared_ptr<Call> call;
    {
      std::unique_lock<std::mutex> lock(self->mutex);
      auto ready = [&] { return !self->calls.empty(); };
      if (timeoutMs == kNoTimeout) {
        // Wake up now and then so that done() conditions set by other threads are seen.
        self->cv.wait_for(lock, std::chrono::milliseconds(50), ready);
      } else if (!self->cv.wait_until(
                     lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)),
                     ready)) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        continue;
      }
      // A wait_for that ends on the 50 ms tick leaves the queue empty, so the loop checks done()
      // again.
      if (self->calls.empty()) continue;
      call = self->calls.front();
      self->calls.pop_front();
    }
    Dispatch(call);
  }
}

// Applies only to the calling thread's queue; an empty function turns waking off.
void SetMessageWakeHook(std::function<void()> hook) {
  std::shared_ptr<ThreadQueue> self = CurrentQueue();
  std::lock_guard<std::mutex> lock(self->mutex);
  self->wakeHook = std::move(hook);
}

}  // namespace platform
