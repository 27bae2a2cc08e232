// The worker pool: order, ownership of requests, the bounded queue and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DariZivTestSupport.h"
#include "download/dariziv/CThreadPool.h"
#include "platform/event.h"
#include "platform/message_window.h"

namespace qmtest {
namespace {

using DARIZIV::CThreadPool;
using DARIZIV::CThreadRequest;

// The two vectors grow together under the mutex. deleted is atomic because the pool's thread runs
// the destructors.
struct Journal {
  std::mutex mutex;
  std::vector<int> executed;
  std::vector<uint32_t> threadIds;
  std::atomic<int> deleted{0};
};

class Recording : public CThreadRequest {
 public:
  Recording(Journal* journal, int number, bool fail = false) : journal_(journal), number_(number), fail_(fail) {}
  ~Recording() override { ++journal_->deleted; }
  void Execute(uint32_t threadId) override {
    {
      std::lock_guard<std::mutex> lock(journal_->mutex);
      journal_->executed.push_back(number_);
      journal_->threadIds.push_back(threadId);
    }
    // The entry is recorded before throwing, so a test can check that later requests still run.
    if (fail_) throw std::runtime_error("request failed");
  }

 private:
  Journal* journal_;
  int number_;
  bool fail_;
};

// Runs until released.
class Blocking : public Recording {
 public:
  Blocking(Journal* journal, platform::Event* running, platform::Event* release)
      : Recording(journal, -1), running_(running), release_(release) {}
  void Execute(uint32_t threadId) override {
    // running tells the test the worker is inside Execute. The request then holds the worker until
    // release is set.
    running_->Set();
    release_->Wait();
    Recording::Execute(threadId);
  }

 private:
  platform::Event* running_;
  platform::Event* release_;
};

TEST(ThreadPoolTest, RunsRequestsInOrderDeletesThemAndSurvivesFailingOnes) {
  Journal journal, refusedJournal;
  // This object lives on the stack, so the pool must neither run it nor delete it.
  Recording refused(&refusedJournal, 0);  // refused requests stay with the caller
  {
    CThreadPool pool;
    EXPECT_FALSE(pool.Enqueue(&refused));  // not started
    // A second Start also returns 1, and every request runs with thread id 1.
    EXPECT_EQ(pool.Start(), 1);
    EXPECT_EQ(pool.Start(), 1);
    EXPECT_FALSE(pool.Enqueue(nullptr));
    // Request 2 throws, yet requests 3 to 5 still run and all five are deleted.
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(pool.Enqueue(new Recording(&journal, i, i == 2)));
    // Every queued request has run and been deleted by the end of this block, so Shutdown drains
    // the queue first.
    pool.Shutdown();
    EXPECT_FALSE(pool.Enqueue(&refused));
  }
  EXPECT_TRUE(refusedJournal.executed.empty());
  EXPECT_EQ(journal.executed, (std::vector<int>{1, 2, 3, 4, 5}));
  for (uint32_t id : journal.threadIds) EXPECT_EQ(id, 1u);
  EXPECT_EQ(journal.deleted, 5);
}

TEST(ThreadPoolTest, QueueRefusesTheRequestAfterItsCapacity) {
  Journal journal;
  platform::Event running(true, false), release(true, false);
  CThreadPool pool;
  pool.Start();
  ASSERT_TRUE(pool.Enqueue(new Blocking(&journal, &running, &release)));
  // Once running is set, the blocking request has left the queue, so the queue then holds exactly
  // the 100 that follow.
  ASSERT_TRUE(running.Wait(5000));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(pool.Enqueue(new Recording(&journal, i))) << i;
  Recording refused(&journal, 100);
  // With one request running and 100 queued, the next request is refused.
  EXPECT_FALSE(pool.Enqueue(&refused));
  release.Set();
  pool.Shutdown();
  // 101 executions are the blocking request plus the 100 queued ones, and the refused request
  // never runs.
  EXPECT_EQ(journal.executed.size(), 101u);
  EXPECT_EQ(journal.deleted, 101);
}

TEST(ThreadPoolTest, ShutdownWaitsForTheRunningRequestInsteadOfKillingIt) {
  Journal journal;
  platform::Event running(true, false), release(true, false);
  auto pool = std::make_unique<CThreadPool>();
  pool->Start();
  ASSERT_TRUE(pool->Enqueue(new Blocking(&journal, &running, &release)));
  ASSERT_TRUE(running.Wait(5000));
  // The request is released from inside Shutdown's wait: a call sent to this thread's window
  // runs only once Shutdown waits and handles such calls.
  constexpr uint32_t kRelease = 0x8001;
  platform::WindowHandle window = platform::CreateMessageWindow(
      "ThreadPoolTest", [&](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
        if (message == kRelease) release.Set();
        return 0;
      });
  // SendMessage blocks the releaser until the window procedure runs on this thread, which happens
  // only inside Shutdown's wait.
  std::thread releaser([&] { platform::SendMessage(window, kRelease, 0, 0); });
  pool.reset();  // Shutdown in the destructor
  releaser.join();
  platform::DestroyMessageWindow(window);
  // Only -1 appears, so the blocking request finished instead of being cut off.
  EXPECT_EQ(journal.executed, std::vector<int>{-1});
  EXPECT_EQ(journal.deleted, 1);
}

}  // namespace
}  // namespace qmtest
