/*
 * Checks message windows and synchronisation objects. A window belongs to the thread that created
 * it, and its handler runs only on that thread: a send from another thread waits in a queue until
 * the owner runs RunMessageLoopUntil, and the sender blocks until the handler's result comes back.
 * A thread blocked in a send still runs messages sent to its own windows, and a wake hook hears
 * about each send that is queued across threads. Event and Semaphore are checked for reset modes
 * and count limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/message_window.h"

namespace {

TEST(MessageWindow, SendFromAWorkerRunsOnTheOwnerAndBlocksUntilHandled) {
  std::thread::id owner = std::this_thread::get_id();
  std::vector<uint32_t> seen;
  platform::WindowHandle window =
      platform::CreateMessageWindow("TEST", [&](uint32_t msg, platform::WParam w, platform::LParam l) {
        EXPECT_EQ(std::this_thread::get_id(), owner);
        seen.push_back(msg);
        // The sender passes w = i and l = 10, so the handler returns 10, 11 and 12.
        return static_cast<platform::LResult>(w + static_cast<platform::WParam>(l));
      });
  std::atomic<bool> finished{false};
  std::vector<platform::LResult> results;
  std::thread worker([&] {
    for (uint32_t i = 0; i < 3; ++i) results.push_back(platform::SendMessage(window, 100 + i, i, 10));
    finished = true;
  });
  // The loop runs queued handlers until the predicate holds or 5000 ms pass, and it returns false
  // on timeout.
  ASSERT_TRUE(platform::RunMessageLoopUntil([&] { return finished.load(); }, 5000));
  worker.join();
  EXPECT_EQ(seen, (std::vector<uint32_t>{100, 101, 102}));
  EXPECT_EQ(results, (std::vector<platform::LResult>{10, 11, 12}));
  // From the owner thread the handler runs directly.
  EXPECT_EQ(platform::SendMessage(window, 1, 2, 3), 5);
  platform::DestroyMessageWindow(window);
  // A destroyed window no longer runs its handler, and a send to it returns 0.
  EXPECT_EQ(platform::SendMessage(window, 1, 2, 3), 0);
}

// The worker sends 1 to the UI window. Its handler, run by the main loop, sends 7 back to the
// worker's window while the worker is still blocked, and gets 7 * 10 = 70, so the worker sees 71.
// If a blocked sender did not handle its own windows, the two threads would wait on each other
// until the timeout.
TEST(MessageWindow, ABlockedSenderStillHandlesCallsToItsOwnWindows) {
  // The worker owns a window; the UI thread's handler sends back to it while the worker waits.
  platform::WindowHandle workerWindow = 0;
  platform::Event ready(true, false);
  std::atomic<bool> finished{false};
  std::atomic<int> workerHandled{0};
  platform::WindowHandle uiWindow = platform::CreateMessageWindow(
      "UI",
      [&](uint32_t, platform::WParam, platform::LParam) { return platform::SendMessage(workerWindow, 7, 0, 0) + 1; });
  std::thread worker([&] {
    workerWindow = platform::CreateMessageWindow("WORKER", [&](uint32_t msg, platform::WParam, platform::LParam) {
      ++workerHandled;
      return static_cast<platform::LResult>(msg * 10);
    });
    ready.Set();
    EXPECT_EQ(platform::SendMessage(uiWindow, 1, 0, 0), 71);
    platform::DestroyMessageWindow(workerWindow);
    finished = true;
  });
  // This waits until workerWindow is assigned, before the UI handler can read it.
  ready.Wait();
  ASSERT_TRUE(platform::RunMessageLoopUntil([&] { return finished.load(); }, 5000));
  worker.join();
  EXPECT_EQ(workerHandled.load(), 1);
  platform::DestroyMessageWindow(uiWindow);
}

TEST(MessageWindow, WakeHookAnnouncesASendFromAnotherThread) {
  std::atomic<int> wakes{0};
  platform::Event woken(true, false);
  int handled = 0;
  platform::SetMessageWakeHook([&] {
    ++wakes;
    woken.Set();
  });
  platform::WindowHandle window =
      platform::CreateMessageWindow("P", [&](uint32_t, platform::WParam, platform::LParam) { return ++handled; });
  platform::LResult result = 0;
  std::thread sender([&] { result = platform::SendMessage(window, 1, 0, 0); });
  EXPECT_TRUE(woken.Wait(5000));
  EXPECT_EQ(handled, 0);  // queued: only the owner's loop runs it
  EXPECT_TRUE(platform::RunMessageLoopUntil([&] { return handled == 1; }, 5000));
  sender.join();
  // One cross-thread send produces exactly one wake.
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(result, 1);
  platform::SetMessageWakeHook(nullptr);
  platform::DestroyMessageWindow(window);
}

TEST(Event, ManualAndAutoResetAndSemaphoreLimits) {
  // Event(manualReset, initiallySet): the manual event stays set across waits, while the automatic
  // one starts set and clears after one wait.
  platform::Event manual(true, false), automatic(false, true);
  EXPECT_FALSE(manual.Wait(0));
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(10));
  // With a maximum of 2, releasing 2 reaches the limit, so a further release is refused and the
  // count stays at 2. That allows exactly two waits to succeed.
  platform::Semaphore sem(0, 2);
  EXPECT_TRUE(sem.Release(2));
  EXPECT_FALSE(sem.Release(1));
  EXPECT_TRUE(sem.Wait(0));
  EXPECT_TRUE(sem.Wait(0));
  EXPECT_FALSE(sem.Wait(0));
}

}  // namespace
