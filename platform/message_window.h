// Message windows: a window handle names a handler owned by one thread's message loop.
// Sending from the owning thread calls the handler directly; sending from another thread
// queues the call to the owner and blocks until it has run, while the blocked sender still
// handles calls sent to its own windows. In the programs the loop is Qt's (the UI installs a
// wake hook); in tests and tools it is the plain loop below.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using WindowHandle = uintptr_t;  // 0: no window
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WindowProc = std::function<LResult(uint32_t message, WParam wParam, LParam lParam)>;

// Creates an invisible window owned by the calling thread.
WindowHandle CreateMessageWindow(const std::string& className, WindowProc proc);
bool DestroyMessageWindow(WindowHandle window);

// Runs the handler on the owning thread and returns its result; 0 for an unknown window.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// True while the calling thread runs a handler for a message another thread sent and waits for.
bool InSendMessage();

// Runs every call queued to the calling thread's windows; returns how many ran.
int ProcessPendingMessages();
// Runs the calling thread's loop until done() is true (checked after every call) or the time-out
// passes (kNoTimeout: no limit). True when done() became true.
constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
bool RunMessageLoopUntil(const std::function<bool()>& done, uint32_t timeoutMs = kNoTimeout);
// Wakes the calling thread's queue from any thread: hook is called whenever a call is queued to
// a window of this thread (from the sending thread). The UI uses it to schedule
// ProcessPendingMessages on its own event loop.
void SetMessageWakeHook(std::function<void()> hook);

}  // namespace platform
