// Big files over several connections and bases: every range lands at its offset, a server
// without ranges is served over one connection, bases share the ranges, and a base that dies or
// crawls leaves its ranges to the others. Every answer is paced per connection, as a content
// delivery network caps each connection.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "DownloadTestFixture.h"
#include "NotifyWindowThread.h"
#include "download/transfer/ResumeRecord.h"
#include "download/transfer/SegmentOptions.h"

namespace qmtest {
namespace {

constexpr int64_t kMiB = 1024 * 1024;

class SegmentedDownload : public DownloadTest {
 protected:
  static SegmentOptions Options(int connections) {
    SegmentOptions options;
    options.connections = connections;
    options.threshold = kMiB;
    return options;
  }
  // Requests of a path on a server that asked for a range.
  static size_t RangeRequests(const HttpTestServer& on, const std::string& path) {
    size_t count = 0;
    for (const auto& request : on.RequestsFor(path)) count += request.Header("Range").empty() ? 0 : 1;
    return count;
  }
};

TEST_F(SegmentedDownload, FileIsAssembledExactlyOverOneTwoEightAndSixteenConnections) {
  const std::string body = Body(static_cast<size_t>(34 * kMiB + 12345));
  server.SetFile("/big.zip", body);
  for (int connections : {1, 2, 8, 16}) {
    SCOPED_TRACE(connections);
    // Slow enough per connection that every range is worth splitting until all connections run.
    server.SetBehaviour("/big.zip", HttpPathBehaviour::Paced(connections == 1 ? 16 * kMiB : 4 * kMiB));
    server.ClearRequests();
    CAutoDownload_Curl downloader;
    downloader.SetSegmentOptions(Options(connections));
    ASSERT_EQ(Download(downloader, server.Url("/big.zip"), "big.zip"), DOWNLOAD_STATE_SUCCESS);
    EXPECT_TRUE(ReadFile(scratch / "big.zip") == body) << "the placed file differs";
    if (connections == 1) {
      EXPECT_EQ(RangeRequests(server, "/big.zip"), 0u);
    } else {
      EXPECT_GE(RangeRequests(server, "/big.zip"), static_cast<size_t>(connections - 1));
    }
  }
}

TEST_F(SegmentedDownload, SmallFileOrServerWithoutRangesTakesOneConnection) {
  struct Case {
    const char* name;
    size_t size;
    HttpPathBehaviour serving;
    bool triesARange;
  } cases[] = {
      {"below the threshold", static_cast<size_t>(kMiB - 1), {}, false},
      {"no validator", static_cast<size_t>(8 * kMiB),
       [] {
         HttpPathBehaviour b;
         b.noValidator = true;
         return b;
       }(),
       false},
      {"no range support", static_cast<size_t>(8 * kMiB), HttpPathBehaviour::NoRanges(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = Body(c.size);
    server.SetFile("/one.zip", body);
    HttpPathBehaviour serving = c.serving;
    serving.bytesPerSecond = 16 * kMiB;
    server.SetBehaviour("/one.zip", serving);
    server.ClearRequests();
    CAutoDownload_Curl downloader;
    downloader.SetSegmentOptions(Options(8));
    ASSERT_EQ(Download(downloader, server.Url("/one.zip"), "one.zip"), DOWNLOAD_STATE_SUCCESS);
    EXPECT_TRUE(ReadFile(scratch / "one.zip") == body);
    // Without ranges the one range asked is answered with the whole file and given up at once.
    EXPECT_EQ(RangeRequests(server, "/one.zip"), c.triesARange ? 1u : 0u);
  }
}

TEST_F(SegmentedDownload, TwoBasesShareOneFilesRanges) {
  HttpTestServer other;
  ASSERT_TRUE(other.ok());
  const std::string body = Body(static_cast<size_t>(24 * kMiB));
  for (HttpTestServer* base : {&server, &other}) {
    base->SetFile("/GH/pack.zip", body);
    base->SetBehaviour("/GH/pack.zip", HttpPathBehaviour::Paced(8 * kMiB));
  }
  CAutoDownload_Curl downloader;
  downloader.SetSegmentOptions(Options(8));
  downloader.SetOtherBases({other.Url("/GH/pack.zip")});
  ASSERT_EQ(Download(downloader, server.Url("/GH/pack.zip"), "pack.zip"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_TRUE(ReadFile(scratch / "pack.zip") == body);
  EXPECT_GT(other.BodyBytesSent("/GH/pack.zip"), 2 * kMiB);
  EXPECT_GT(server.BodyBytesSent("/GH/pack.zip"), 2 * kMiB);
}

// The other base dies after 2 MiB, or crawls at 128 KiB/s per connection, or holds another file
// (another validator): the first base ends up serving its ranges and the file is exact.
TEST_F(SegmentedDownload, BaseThatDiesCrawlsOrDiffersLeavesItsRangesToTheOther) {
  enum class Fault { kDies, kCrawls, kOtherFile };
  for (Fault fault : {Fault::kDies, Fault::kCrawls, Fault::kOtherFile}) {
    SCOPED_TRACE(static_cast<int>(fault));
    HttpTestServer other;
    ASSERT_TRUE(other.ok());
    const std::string body = Body(static_cast<size_t>(24 * kMiB));
    server.SetFile("/GH/pack.zip", body);
    server.SetBehaviour("/GH/pack.zip", HttpPathBehaviour::Paced(8 * kMiB));
    other.SetFile("/GH/pack.zip", fault == Fault::kOtherFile ? Body(body.size() + 1).substr(1) : body);
    other.SetBehaviour("/GH/pack.zip", HttpPathBehaviour::Paced(fault == Fault::kCrawls ? 128 * 1024 : 8 * kMiB));
    std::thread killer;
    if (fault == Fault::kDies) {
      killer = std::thread([&other] {
        other.WaitForBodyBytes("/GH/pack.zip", 2 * kMiB, 30000);
        other.Stop();
      });
    }
    std::remove((scratch / "pack.zip").c_str());
    CAutoDownload_Curl downloader;
    downloader.SetSegmentOptions(Options(8));
    downloader.SetOtherBases({other.Url("/GH/pack.zip")});
    EXPECT_EQ(Download(downloader, server.Url("/GH/pack.zip"), "pack.zip"), DOWNLOAD_STATE_SUCCESS);
    if (killer.joinable()) killer.join();
    EXPECT_TRUE(ReadFile(scratch / "pack.zip") == body) << "the placed file differs";
    EXPECT_GE(server.BodyBytesSent("/GH/pack.zip"), 12 * kMiB);
    server.ClearRequests();
  }
}

// The window sees the sum over all ranges: the whole size, bytes that only grow, and a speed
// above what one connection gets.
TEST_F(SegmentedDownload, ProgressAndSpeedSumOverAllConnections) {
  constexpr int64_t kPerConnection = 2 * kMiB;
  const std::string body = Body(static_cast<size_t>(24 * kMiB));
  server.SetFile("/big.zip", body);
  server.SetBehaviour("/big.zip", HttpPathBehaviour::Paced(kPerConnection));
  NotifyWindowThread window;
  CAutoDownload_Curl downloader;
  downloader.SetSegmentOptions(Options(4));
  ASSERT_EQ(Download(downloader, server.Url("/big.zip"), "big.zip", window.window()), DOWNLOAD_STATE_SUCCESS);
  int64_t lastReceived = 0;
  int32_t fastest = 0;
  for (const auto& n : window.Notifications()) {
    if (n.message != DOWNLOAD_MSG_PROGRESS || !n.hasProgress) continue;
    EXPECT_EQ(n.total, static_cast<int64_t>(body.size()));
    EXPECT_GE(n.received, lastReceived);
    lastReceived = n.received;
    fastest = std::max(fastest, n.speed);
  }
  EXPECT_GT(fastest, kPerConnection * 3 / 2);
}

// Killed with half of the file on disk in several ranges: the next transfer asks only for what
// is missing, again over several connections.
TEST_F(SegmentedDownload, KilledTransferContinuesItsRanges) {
  constexpr int64_t kSize = 48 * kMiB;
  const std::string body = Body(static_cast<size_t>(kSize));
  server.SetFile("/big.zip", body);
  server.SetBehaviour("/big.zip", HttpPathBehaviour::Paced(3 * kMiB));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CAutoDownload_Curl downloader;
    downloader.SetSegmentOptions(Options(8));
    Download(downloader, server.Url("/big.zip"), "big.zip");
    ::_exit(0);
  }
  const bool halfSent = server.WaitForBodyBytes("/big.zip", kSize / 2, 60000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(halfSent);
  ASSERT_TRUE(server.WaitForAnswersInProgress(0, 10000));
  ResumeRecord record;
  ASSERT_TRUE(record.Load(scratch / "temp_d/~Rv.temp.big.resume"));
  EXPECT_GE(record.missing.size(), 2u);
  EXPECT_LE(record.size - record.BytesPresent(), kSize * 6 / 10);

  server.ClearBehaviour("/big.zip");
  server.ClearRequests();
  const int64_t sentBefore = server.BodyBytesSent("/big.zip");
  CAutoDownload_Curl downloader;
  downloader.SetSegmentOptions(Options(8));
  ASSERT_EQ(Download(downloader, server.Url("/big.zip"), "big.zip"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_TRUE(ReadFile(scratch / "big.zip") == body) << "the placed file differs";
  // Exactly the missing ranges are asked for; a split of one of them may ask some bytes twice.
  std::vector<std::string> asked;
  for (const auto& request : server.RequestsFor("/big.zip")) asked.push_back(request.Header("Range"));
  for (const ResumeRecord::Range& range : record.missing) {
    const std::string expected = "bytes=" + std::to_string(range.next) + "-" + std::to_string(range.end - 1);
    EXPECT_NE(std::find(asked.begin(), asked.end(), expected), asked.end()) << expected;
  }
  EXPECT_LE(server.BodyBytesSent("/big.zip") - sentBefore, kSize * 7 / 10);
}

}  // namespace
}  // namespace qmtest
