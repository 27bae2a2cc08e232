#include <gtest/gtest.h>

#include "DownloadTestFixture.h"
#include "platform/clock.h"

namespace qmtest {
namespace {

// A server that stops sending mid-body is given up after 30 s below 1 byte per second.
TEST_F(DownloadTest, StalledTransferFailsAfterThirtySeconds) {
  WriteFile(scratch / "stall.zip", "previous");
  server.SetFile("/stall.zip", Body(100000));
  server.SetBehaviour("/stall.zip", HttpPathBehaviour::StallAfter(10000, 0));  // until the server stops
  CAutoDownload_Curl downloader;
  uint32_t begin = platform::TickCount();
  EXPECT_EQ(Download(downloader, server.Url("/stall.zip"), "stall.zip"), DOWNLOAD_STATE_FAILED);
  uint32_t elapsed = platform::TickCount() - begin;
  EXPECT_GE(elapsed, 29000u);
  EXPECT_LT(elapsed, 45000u);
  EXPECT_EQ(ReadFile(scratch / "stall.zip"), "previous");
  EXPECT_EQ(ReadFile(scratch / "temp_d/~Rv.temp.stall").size(), 10000u);
}

}  // namespace
}  // namespace qmtest
