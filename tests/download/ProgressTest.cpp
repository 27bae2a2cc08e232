#include <gtest/gtest.h>

#include <set>

#include "DownloadTestFixture.h"
#include "NotifyWindowThread.h"

namespace qmtest {
namespace {

// The body arrives at 256 KiB/s for about 2.5 s: the window sees progress on its own thread,
// the counts advance at most once a second and the speed matches the sending rate.
TEST_F(DownloadTest, ProgressIsSampledOncePerSecondWithTheRightSpeed) {
  constexpr int64_t kRate = 256 * 1024;
  constexpr int64_t kSize = 640 * 1024;
  server.SetFile("/paced.zip", Body(kSize));
  server.SetBehaviour("/paced.zip", HttpPathBehaviour::Paced(kRate));
  NotifyWindowThread window;
  CAutoDownload_Curl downloader;
  ASSERT_EQ(Download(downloader, server.Url("/paced.zip"), "paced.zip", window.window(), 5), DOWNLOAD_STATE_SUCCESS);

  std::vector<DownloadNotification> progress;
  for (const auto& n : window.Notifications()) {
    if (n.message == DOWNLOAD_MSG_PROGRESS) progress.push_back(n);
  }
  ASSERT_GE(progress.size(), 3u);
  std::vector<const DownloadNotification*> advances;  // where the reported counts changed
  int64_t lastReceived = -1;
  for (const auto& n : progress) {
    EXPECT_EQ(n.thread, window.threadId());
    EXPECT_EQ(n.wParam, 5u);
    ASSERT_TRUE(n.hasProgress);
    EXPECT_EQ(n.total, kSize);
    EXPECT_GE(n.received, lastReceived);
    if (n.received != lastReceived) advances.push_back(&n);
    lastReceived = n.received;
  }
  EXPECT_EQ(advances.front()->speed, 0);  // no speed before the second sample
  ASSERT_GE(advances.size(), 2u);
  ASSERT_LE(advances.size(), 4u);
  for (size_t i = 1; i < advances.size(); ++i) {
    EXPECT_GE(advances[i]->tick - advances[i - 1]->tick, 950u) << i;
    EXPECT_GT(advances[i]->speed, kRate * 6 / 10) << i;
    EXPECT_LT(advances[i]->speed, kRate * 14 / 10) << i;
  }
  EXPECT_EQ(downloader.GetSpeed(0, 0), advances.back()->speed);
  // After the transfer the sample still lags the real end, and is kept until replaced.
  int64_t total = 0, received = 0;
  EXPECT_TRUE(downloader.GetProgress(&total, &received));
  EXPECT_EQ(total, kSize);
  EXPECT_LE(received, kSize);
}

}  // namespace
}  // namespace qmtest
