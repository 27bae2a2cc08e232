#include <gtest/gtest.h>

#include "DownloadTestFixture.h"
#include "platform/clock.h"

namespace qmtest {
namespace {

// A transfer below the low-speed limit for the low-speed time is given up; the limits are the
// downloader's parameters (30 s below 1 byte per second unless set), here a few seconds.
TEST_F(DownloadTest, TransferBelowTheLowSpeedLimitFailsAfterTheLowSpeedTime) {
  struct Case {
    const char* name;
    HttpPathBehaviour behaviour;
    long lowSpeedLimit;  // bytes per second
    uint32_t state;
    size_t staged;  // bytes in the temporary file afterwards
  };
  const Case cases[] = {
      // A server that stops sending mid-body (until the server stops).
      {"stalled", HttpPathBehaviour::StallAfter(10000, 0), 1, DOWNLOAD_STATE_FAILED, 10000},
      // A server that sends, but slower than the limit.
      {"below the limit", HttpPathBehaviour::Paced(20000), 200000, DOWNLOAD_STATE_FAILED, 0},
      {"above the limit", HttpPathBehaviour::Paced(200000), 1000, DOWNLOAD_STATE_SUCCESS, 0},
  };
  const long lowSpeedTime = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(scratch / "slow.zip", "previous");
    server.SetFile("/slow.zip", Body(100000));  // 5 s at 20000 bytes per second
    server.SetBehaviour("/slow.zip", c.behaviour);
    CAutoDownload_Curl downloader;
    CurlTransferLimits limits;
    limits.lowSpeedLimit = c.lowSpeedLimit;
    limits.lowSpeedTime = lowSpeedTime;
    downloader.SetTransferLimits(limits);
    uint32_t begin = platform::TickCount();
    EXPECT_EQ(Download(downloader, server.Url("/slow.zip"), "slow.zip"), c.state);
    uint32_t elapsed = platform::TickCount() - begin;
    if (c.state == DOWNLOAD_STATE_FAILED) {
      EXPECT_GE(elapsed, lowSpeedTime * 1000 - 100);
      EXPECT_EQ(ReadFile(scratch / "slow.zip"), "previous");
      if (c.staged > 0) {
        EXPECT_EQ(ReadFile(scratch / "temp_d/~Rv.temp.slow").size(), c.staged);
      }
    } else {
      EXPECT_EQ(ReadFile(scratch / "slow.zip"), Body(100000));
    }
  }
}

TEST(CurlTransferLimits, DefaultsGiveUpAfterThirtySecondsBelowOneBytePerSecond) {
  CAutoDownload_Curl downloader;
  EXPECT_EQ(downloader.TransferLimits().lowSpeedLimit, 1);
  EXPECT_EQ(downloader.TransferLimits().lowSpeedTime, 30);
  EXPECT_EQ(downloader.TransferLimits().connectTimeout, 0);
  EXPECT_EQ(downloader.TransferLimits().timeout, 0);
}

}  // namespace
}  // namespace qmtest
