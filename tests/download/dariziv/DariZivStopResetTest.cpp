// Ending a running segmented download: Stop, Reset and destruction mid-transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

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
  static bool SawProgress(const NotifyWindowThread& window) {
    return !ProgressOf(window.Notifications()).empty();
  }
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
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  auto notifications = window.Notifications();
  ASSERT_GT(countAtStop.load(), 0u);
  // The last notification is Stop's own change to 0; nothing came after it. (The handler reads
  // the manager's state, which Stop leaves running until the segment has ended.)
  EXPECT_EQ(notifications.size(), countAtStop.load());
  EXPECT_EQ(notifications.back().message, DOWNLOAD_MSG_STATE);
  EXPECT_FALSE(Exists(scratch / "slow.bin"));  // a stopped download counts as failed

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
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(window.Notifications().size(), countAtReset.load());

  server.SetFile("/next.bin", "next");
  EXPECT_EQ(Download(downloader, server.Url("/next.bin"), "next.bin", window.window()), DOWNLOAD_STATE_SUCCESS);
}

TEST_F(DariZivStopTest, ResetMidTransferLeavesNoWorkerAndNoLaterNotification) {
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  ASSERT_TRUE(downloader.Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader.Run();
  ASSERT_TRUE(WaitUntil([&] { return SawProgress(window); }));

  downloader.Reset();
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
  size_t count = window.Notifications().size();
  EXPECT_EQ(window.Notifications().back().message, DOWNLOAD_MSG_STATE);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
  ASSERT_TRUE(WaitUntil([&] { return SawProgress(window); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the segment now waits in a read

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
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(window.Notifications().size(), count);
  downloader.Reset();
}

TEST_F(DariZivStopTest, DestroyingARunningDownloaderEndsItsWorker) {
  NotifyWindowThread window;
  auto downloader = std::make_unique<CAutoDownload_DariZiv>();
  ASSERT_TRUE(downloader->Start(PacedUrl().c_str(), "slow.bin", window.window(), 3));
  downloader->Run();
  ASSERT_TRUE(WaitUntil([&] { return SawProgress(window); }));
  downloader.reset();
  size_t count = window.Notifications().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(window.Notifications().size(), count);
}

}  // namespace
}  // namespace qmtest
