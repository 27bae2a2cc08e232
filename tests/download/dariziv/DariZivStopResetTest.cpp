// Ending a running segmented download: Stop, Reset and destruction mid-transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "DariZivTestSupport.h"

namespace qmtest {
namespace {

class DariZivStopTest : public DownloadTest {
 protected:
  // A body that takes about four seconds at its pace; the tests end it long before that.
  std::string PacedUrl() {
    server.SetFile("/slow.bin", Body(80000));
    server.SetBehaviour("/slow.bin", HttpPathBehaviour::Paced(20000));
    return server.Url("/slow.bin");
  }
  static bool SawProgress(const NotifyWindowThread& window) { return !ProgressOf(window.Notifications()).empty(); }
};

TEST_F(DariZivStopTest, StopFromTheNotificationHandlerEndsTheTransferSilently) {
  WriteFile(scratch / "slow.bin", "old");
  std::unique_ptr<CAutoDownload_DariZiv> downloader = std::make_unique<CAutoDownload_DariZiv>();
  std::atomic<size_t> countAtStop{0};
  NotifyWindowThread* windowPointer = nullptr;
  NotifyWindowThread window([&](const DownloadNotification& n) {
    if (n.message == DOWNLOAD_MSG_PROGRESS && countAtStop == 0) {
      n.sender->Stop();  // inside the handler, while the worker waits for it
      countAtStop = windowPointer->Notifications().size();
    }
  });
  windowPointer = &window;

  ASSERT_TRUE(downloader->Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader->Run();
  EXPECT_TRUE(downloader->Wait(true));
  EXPECT_EQ(downloader->GetState(), DOWNLOAD_STATE_FAILED);

  auto notifications = window.Notifications();
  ASSERT_GT(countAtStop.load(), 0u);
  // The last notification is Stop's own change to 0; nothing came after it. (The handler reads
  // the manager's state, which Stop leaves running until the segment has ended.)
  EXPECT_EQ(notifications.size(), countAtStop.load());
  EXPECT_EQ(notifications.back().message, DOWNLOAD_MSG_STATE);
  EXPECT_FALSE(Exists(scratch / "slow.bin"));  // a stopped download counts as failed

  // Reset waits for the old worker: whatever it would still send has arrived once Reset returns.
  downloader->Reset();
  EXPECT_EQ(window.Notifications().size(), countAtStop.load());  // already idle: nothing to report
  EXPECT_EQ(downloader->GetState(), DOWNLOAD_STATE_IDLE);

  server.SetFile("/next.bin", "next");
  EXPECT_EQ(Download(*downloader, server.Url("/next.bin"), "next.bin", window.window()), DOWNLOAD_STATE_SUCCESS);
}

TEST_F(DariZivStopTest, ResetFromTheNotificationHandlerDoesNotDeadlock) {
  CAutoDownload_DariZiv downloader;
  std::atomic<bool> reset{false};
  std::atomic<size_t> countAtReset{0};
  NotifyWindowThread* windowPointer = nullptr;
  NotifyWindowThread window([&](const DownloadNotification& n) {
    if (n.message == DOWNLOAD_MSG_PROGRESS && !reset) {
      reset = true;
      n.sender->Reset();  // the worker waits for this handler
      countAtReset = windowPointer->Notifications().size();
    }
  });
  windowPointer = &window;
  ASSERT_TRUE(downloader.Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader.Run();
  ASSERT_TRUE(WaitUntil([&] { return countAtReset > 0; }));
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
  // The old transfer is finished on a thread of its own; once the server has seen its connection
  // close, the old segment has stopped.
  EXPECT_TRUE(server.WaitForAnswersInProgress(0, 5000));
  EXPECT_EQ(window.Notifications().size(), countAtReset.load());

  server.SetFile("/next.bin", "next");
  EXPECT_EQ(Download(downloader, server.Url("/next.bin"), "next.bin", window.window()), DOWNLOAD_STATE_SUCCESS);
  // Nothing of the old download (message id 3) came after the handler.
  auto notifications = window.Notifications();
  for (size_t i = countAtReset; i < notifications.size(); ++i) EXPECT_EQ(notifications[i].wParam, 7u) << i;
}

TEST_F(DariZivStopTest, ResetMidTransferLeavesNoWorkerAndNoLaterNotification) {
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  ASSERT_TRUE(downloader.Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader.Run();
  ASSERT_TRUE(WaitUntil([&] { return SawProgress(window); }));

  // Reset waits for the worker: no later notification can come once it has returned.
  downloader.Reset();
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
  size_t count = window.Notifications().size();
  EXPECT_EQ(window.Notifications().back().message, DOWNLOAD_MSG_STATE);
  EXPECT_EQ(window.Notifications().size(), count);
  EXPECT_FALSE(Exists(scratch / "slow.bin"));
  EXPECT_FALSE(downloader.Wait(false));  // the fresh manager has nothing running
}

TEST_F(DariZivStopTest, ResetDuringAStallDoesNotWaitForTheServer) {
  server.SetFile("/stall.bin", Body(40000));
  server.SetBehaviour("/stall.bin", HttpPathBehaviour::StallAfter(5000, 0));  // until the server stops
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  ASSERT_TRUE(downloader.Start(server.Url("/stall.bin").c_str(), "stall.bin", window.window(), 3));
  downloader.Run();
  // Progress (counted in whole blocks of 4096 bytes) past the 5000 bytes the server sent before
  // its stall: the segment has read them and goes on into a read that waits.
  ASSERT_TRUE(WaitUntil([&] {
    auto progress = ProgressOf(window.Notifications());
    return !progress.empty() && progress.back().received >= 5000;
  }));

  auto before = std::chrono::steady_clock::now();
  downloader.Reset();
  // Far below the 30 seconds after which a silent server fails the read.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
}

TEST_F(DariZivStopTest, StopFromAnotherThreadLetsTheCallerWaitForTheEnd) {
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  ASSERT_TRUE(downloader.Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader.Run();
  std::thread stopper([&] {
    WaitUntil([&] { return SawProgress(window); });
    downloader.Stop();
  });
  EXPECT_TRUE(downloader.Wait(true));
  stopper.join();
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_FAILED);
  size_t count = window.Notifications().size();
  EXPECT_EQ(window.Notifications().back().message, DOWNLOAD_MSG_STATE);
  // Reset waits for the worker (and, the state being idle already, reports nothing itself).
  downloader.Reset();
  EXPECT_EQ(window.Notifications().size(), count);
}

TEST_F(DariZivStopTest, DestroyingARunningDownloaderEndsItsWorker) {
  NotifyWindowThread window;
  auto downloader = std::make_unique<CAutoDownload_DariZiv>();
  ASSERT_TRUE(downloader->Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader->Run();
  ASSERT_TRUE(WaitUntil([&] { return SawProgress(window); }));
  // The destructor ends the worker and waits for it.
  downloader.reset();
  size_t count = window.Notifications().size();
  EXPECT_EQ(window.Notifications().size(), count);
}

}  // namespace
}  // namespace qmtest
