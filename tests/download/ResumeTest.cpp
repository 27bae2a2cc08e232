// A download interrupted by a dropped connection or a killed process continues where it stopped
// when the server still has the same file, and starts again from the first byte otherwise.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "DownloadTestFixture.h"
#include "NotifyWindowThread.h"
#include "download/transfer/ResumeRecord.h"

namespace qmtest {
namespace {

std::vector<std::string> RangesAsked(const HttpTestServer& server, const std::string& path) {
  std::vector<std::string> ranges;
  for (const auto& request : server.RequestsFor(path)) ranges.push_back(request.Header("Range"));
  return ranges;
}

TEST_F(DownloadTest, InterruptedDownloadContinuesOnlyFromTheSameFile) {
  constexpr int64_t kSize = 4 << 20;
  constexpr int64_t kCut = 2 << 20;
  struct Case {
    const char* name;
    HttpPathBehaviour serving;  // how the file is served (both times)
    bool fileChanges;           // new content of the same size before the second download
    bool continues;             // the second download asks for the rest only
  } cases[] = {
      {"ETag and Last-Modified", {}, false, true},
      {"Last-Modified alone",
       [] {
         HttpPathBehaviour b;
         b.noETag = true;
         return b;
       }(),
       false, true},
      {"the file changed on the server", {}, true, false},
      {"no range support", HttpPathBehaviour::NoRanges(), false, false},
      {"no validator",
       [] {
         HttpPathBehaviour b;
         b.noValidator = true;
         return b;
       }(),
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((scratch / "pack.zip").c_str());
    const std::string path = "/pack.zip";
    std::string body = Body(kSize);
    server.SetFile(path, body);
    server.ClearRequests();
    HttpPathBehaviour cut = c.serving;
    cut.cutAfter = kCut;
    server.SetBehaviour(path, cut);
    CAutoDownload_Curl downloader;
    EXPECT_EQ(Download(downloader, server.Url(path), "pack.zip"), DOWNLOAD_STATE_FAILED);
    downloader.Reset();
    EXPECT_FALSE(Exists(scratch / "pack.zip"));
    EXPECT_EQ(Exists(scratch / "temp_d/~Rv.temp.pack.resume"), !c.serving.noValidator);

    if (c.fileChanges) {
      body = Body(kSize + 1).substr(1);
      server.SetFile(path, body);
    }
    server.SetBehaviour(path, c.serving);
    const int64_t sentBefore = server.BodyBytesSent(path);
    EXPECT_EQ(Download(downloader, server.Url(path), "pack.zip"), DOWNLOAD_STATE_SUCCESS);
    EXPECT_TRUE(ReadFile(scratch / "pack.zip") == body) << "the placed file differs";
    const int64_t sentAgain = server.BodyBytesSent(path) - sentBefore;
    const std::vector<std::string> ranges = RangesAsked(server, path);
    ASSERT_EQ(ranges.size(), 2u);
    if (c.continues) {
      EXPECT_EQ(ranges[1], "bytes=" + std::to_string(kCut) + "-" + std::to_string(kSize - 1));
      EXPECT_EQ(sentAgain, kSize - kCut);
      EXPECT_NE(LogText().find("download resumed: pack.zip kept 2097152 of 4194304 bytes"), std::string::npos);
    } else {
      EXPECT_EQ(sentAgain, kSize);
    }
    EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.pack.resume"));
    EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.pack"));
  }
}

// A record is trusted only as far as the staging file bears it out: bytes it claims beyond the
// file's end are fetched again, and a text that is not a well-formed record is ignored.
TEST_F(DownloadTest, RecordThatDoesNotMatchTheStagingFileIsIgnored) {
  constexpr int64_t kSize = 3 << 20;
  const std::string body = Body(kSize);
  server.SetFile("/pack.zip", body);
  struct Case {
    const char* name;
    std::string record;
    int64_t stagedBytes;
    std::string firstRange;  // of the first request
  } cases[] = {
      {"claims more than the file holds", "size 3145728\netag x\nmissing 0 2097152 3145728\n", 1000,
       "bytes=1000-3145727"},
      {"garbage", "<html>not a record</html>", 2 << 20, ""},
      {"ranges out of order", "size 3145728\netag x\nmissing 100 50 3145728\n", 2 << 20, ""},
      {"a range past the size", "size 3145728\netag x\nmissing 0 0 4000000\n", 2 << 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(scratch / "temp_d/~Rv.temp.pack", std::string(static_cast<size_t>(c.stagedBytes), 'x'));
    WriteFile(scratch / "temp_d/~Rv.temp.pack.resume", c.record);
    server.ClearRequests();
    CAutoDownload_Curl downloader;
    EXPECT_EQ(Download(downloader, server.Url("/pack.zip"), "pack.zip"), DOWNLOAD_STATE_SUCCESS);
    EXPECT_TRUE(ReadFile(scratch / "pack.zip") == body);
    // The etag "x" is not the server's: the answer to a range request is the whole file.
    EXPECT_EQ(RangesAsked(server, "/pack.zip"), std::vector<std::string>{c.firstRange});
    if (c.firstRange.empty()) {
      EXPECT_NE(LogText().find("does not match its staging file"), std::string::npos);
    }
  }
}

// The process is killed with half of a 200 MB package on the wire. The next download asks for
// the rest only: the server sends at most 60% of the package again, and the progress the window
// sees starts at what was already there.
TEST_F(DownloadTest, KilledDownloadOfA200MBPackageFetchesAtMostSixtyPercentAgain) {
  constexpr int64_t kSize = 200 * 1000 * 1000;
  const std::string body = Body(kSize);
  server.SetFile("/big.zip", body);
  server.SetBehaviour("/big.zip", HttpPathBehaviour::Paced(40 * 1000 * 1000));

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CAutoDownload_Curl downloader;
    Download(downloader, server.Url("/big.zip"), "big.zip");
    ::_exit(0);
  }
  const bool halfSent = server.WaitForBodyBytes("/big.zip", kSize / 2, 60000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(halfSent);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(server.WaitForAnswersInProgress(0, 10000));

  server.ClearBehaviour("/big.zip");
  const int64_t sentBefore = server.BodyBytesSent("/big.zip");
  NotifyWindowThread window;
  CAutoDownload_Curl downloader;
  ASSERT_EQ(Download(downloader, server.Url("/big.zip"), "big.zip", window.window()), DOWNLOAD_STATE_SUCCESS);
  const int64_t sentAgain = server.BodyBytesSent("/big.zip") - sentBefore;
  EXPECT_LE(sentAgain, kSize * 6 / 10);
  EXPECT_TRUE(ReadFile(scratch / "big.zip") == body) << "the placed file differs";

  bool sawProgress = false;
  for (const auto& n : window.Notifications()) {
    if (n.message != DOWNLOAD_MSG_PROGRESS || !n.hasProgress) continue;
    EXPECT_EQ(n.total, kSize);
    EXPECT_GE(n.received, kSize - sentAgain) << "the bytes kept count as received from the start";
    sawProgress = true;
    break;
  }
  EXPECT_TRUE(sawProgress);
}

}  // namespace
}  // namespace qmtest
