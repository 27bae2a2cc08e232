// The internet-function shim of the platform layer against the local HTTP server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DariZivTestSupport.h"
#include "platform/http_session.h"

namespace qmtest {
namespace {

struct Status {
  uint32_t status;
  std::string information;
};
// SetUp clears it for each test, and no lock is used because callbacks stay on the calling thread.
std::vector<Status> g_statuses;  // the callback runs on the calling thread only

void RecordStatus(uintptr_t context, uint32_t status, const std::string& information) {
  // Every connection and request here is opened with context 77, so any other value would mean the
  // context was not passed through.
  EXPECT_EQ(context, 77u);
  g_statuses.push_back({status, information});
}

// Whether a thread of this process sleeps (waits in the kernel), from its state in /proc.
bool ThreadSleeps(pid_t thread) {
  // This reads the Linux per-thread stat file. If it cannot be read, the string is empty and the
  // function returns false.
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last ')' is used because the thread name itself may contain one.
  size_t nameEnd = stat.rfind(')');  // the state follows the parenthesised name
  // 'S' is the interruptible sleep state in the proc stat format.
  return nameEnd != std::string::npos && stat.compare(nameEnd, 4, ") S ") == 0;
}

class HttpSessionTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    g_statuses.clear();
    // The agent name is later expected in the User-Agent header of the request.
    session = platform::InternetSession::Open("TestAgent");
    ASSERT_TRUE(session);
    session->SetStatusCallback(&RecordStatus);
  }
  std::unique_ptr<platform::InternetRequest> Request(const std::string& path) {
    // A new connection is made for each request, and 77 is the context handed to the status
    // callback.
    auto connection =
        session->Connect("127.0.0.1", static_cast<uint16_t>(server.port()), platform::kInternetServiceHttp, 77);
    if (!connection) return nullptr;
    // The reload flag is why the server sees Cache-Control: no-cache.
    return connection->OpenRequest("GET", path, {"*/*"}, platform::kInternetFlagReload, 77);
  }
  // Reads the body in blocks; false when a read failed.
  static bool ReadAll(platform::InternetRequest& request, std::string* body) {
    char block[4096];
    size_t n = 0;
    do {
      // Read succeeding with n == 0 marks the end of the body, and appending zero bytes is
      // harmless.
      if (!request.Read(block, sizeof(block), &n)) return false;
      body->append(block, n);
    } while (n > 0);
    return true;
  }

  std::unique_ptr<platform::InternetSession> session;
};

TEST_F(HttpSessionTest, RedirectedRequestReportsEveryStepAndReadsTheFinalBody) {
  std::string body = Body(300 * 1024);  // more than the reader's buffer: the transfer pauses
  server.SetFile("/real/a.bin", body);
  server.SetBehaviour("/old/a.bin", HttpPathBehaviour::Redirect("/real/a.bin"));
  auto request = Request("/old/a.bin?rand=5");
  ASSERT_TRUE(request);
  ASSERT_TRUE(request->Send());

  std::string text;
  // Both the status code and the content length come back as text, not numbers.
  ASSERT_TRUE(request->QueryStatusCode(&text));
  EXPECT_EQ(text, "200");
  ASSERT_TRUE(request->QueryContentLength(&text));
  EXPECT_EQ(text, std::to_string(body.size()));
  std::string received;
  ASSERT_TRUE(ReadAll(*request, &received));
  EXPECT_EQ(received, body);

  // At least five statuses are required, and more may follow. The first five must be resolve,
  // resolved, connecting, connected, then redirect.
  ASSERT_GE(g_statuses.size(), 5u);
  EXPECT_EQ(g_statuses[0].status, platform::kInternetStatusResolvingName);
  EXPECT_EQ(g_statuses[0].information, "127.0.0.1");
  EXPECT_EQ(g_statuses[1].status, platform::kInternetStatusNameResolved);
  EXPECT_EQ(g_statuses[1].information, "127.0.0.1");
  EXPECT_EQ(g_statuses[2].status, platform::kInternetStatusConnectingToServer);
  EXPECT_EQ(g_statuses[3].status, platform::kInternetStatusConnectedToServer);
  EXPECT_EQ(g_statuses[3].information, "127.0.0.1");
  EXPECT_EQ(g_statuses[4].status, platform::kInternetStatusRedirect);
  EXPECT_EQ(g_statuses[4].information, server.Url("/real/a.bin"));

  auto requests = server.RequestsFor("/old/a.bin");
  // The redirect is followed on the new path, so the old path is requested only once.
  ASSERT_EQ(requests.size(), 1u);
  // The query string is stored apart from the path and sent unchanged.
  EXPECT_EQ(requests[0].query, "rand=5");
  EXPECT_EQ(requests[0].Header("User-Agent"), "TestAgent");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
  EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
}

TEST_F(HttpSessionTest, HeadersThatAreAbsentOrAnErrorStatus) {
  server.SetFile("/nolength.txt", "no length here");
  server.SetBehaviour("/nolength.txt", HttpPathBehaviour::NoLength());
  auto request = Request("/nolength.txt");
  ASSERT_TRUE(request && request->Send());
  std::string text;
  // With no Content-Length header the query fails with header-not-found, yet the body still reads
  // to its end.
  EXPECT_FALSE(request->QueryContentLength(&text));
  EXPECT_EQ(platform::LastInternetError(), platform::kInternetErrorHeaderNotFound);
  std::string body;
  ASSERT_TRUE(ReadAll(*request, &body));
  EXPECT_EQ(body, "no length here");

  auto missing = Request("/missing.txt");
  ASSERT_TRUE(missing && missing->Send());
  ASSERT_TRUE(missing->QueryStatusCode(&text));
  // A 404 response still sends successfully. The error appears only in the status code.
  EXPECT_EQ(text, "404");
}

TEST_F(HttpSessionTest, FailuresCarryTheirReason) {
  // Only the HTTP service is offered.
  EXPECT_FALSE(session->Connect("127.0.0.1", 80, 4, 77));
  EXPECT_EQ(platform::LastInternetError(), platform::kInternetErrorInvalidParameter);
  EXPECT_FALSE(session->Connect("", 80, platform::kInternetServiceHttp, 77));

  // A body cut before its announced length.
  server.SetFile("/cut.bin", Body(20000));
  server.SetBehaviour("/cut.bin", HttpPathBehaviour::CutAfter(5000));
  auto cut = Request("/cut.bin");
  ASSERT_TRUE(cut && cut->Send());
  std::string body;
  EXPECT_FALSE(ReadAll(*cut, &body));
  EXPECT_EQ(platform::LastInternetError(), platform::kInternetErrorConnectionAborted);
  // Bytes received before the cut may already have been appended when Read fails.
  EXPECT_LE(body.size(), 5000u);

  // Nobody listens.
  int port;
  {
    // The server is destroyed when the block ends, leaving its port with no listener.
    HttpTestServer gone;
    port = gone.port();
  }
  auto connection = session->Connect("127.0.0.1", static_cast<uint16_t>(port), platform::kInternetServiceHttp, 77);
  // Connect alone does not reach the server. The refusal only shows up at Send.
  ASSERT_TRUE(connection);
  auto refused = connection->OpenRequest("GET", "/a", {"*/*"}, 0, 77);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->Send());
  EXPECT_EQ(platform::LastInternetError(), platform::kInternetErrorCannotConnect);
  char byte;
  size_t n = 0;
  EXPECT_FALSE(refused->Read(&byte, 1, &n));
  // A request whose Send failed refuses to read and reports an incorrect handle state.
  EXPECT_EQ(platform::LastInternetError(), platform::kInternetErrorIncorrectHandleState);
}

TEST_F(HttpSessionTest, CancelFlagEndsAReadThatWaitsForAStalledServer) {
  server.SetFile("/stall.bin", Body(20000));
  // The server sends the first 1000 bytes and then stops sending.
  server.SetBehaviour("/stall.bin", HttpPathBehaviour::StallAfter(1000, 0));
  auto request = Request("/stall.bin");
  std::atomic<bool> cancel{false};
  request->SetCancelFlag(&cancel);
  ASSERT_TRUE(request->Send());
  // What the server sent before its stall arrives; the next read waits for more.
  std::string body;
  char block[4096];
  size_t n = 0;
  while (body.size() < 1000 && request->Read(block, sizeof block, &n) && n > 0) body.append(block, n);
  ASSERT_EQ(body.size(), 1000u);

  // The flag is set once this thread sleeps in that read.
  const pid_t reader = ::gettid();
  std::atomic<bool> reading{false};
  std::thread canceller([&] {
    // Waiting for the sleep state means the flag is set while Read is blocked, so the test proves
    // a waiting read notices it. The result is ignored, so after 5 s the flag is set anyway.
    WaitUntil([&] { return reading && ThreadSleeps(reader); });
    cancel = true;
  });
  reading = true;
  EXPECT_FALSE(request->Read(block, sizeof block, &n));
  canceller.join();
  EXPECT_EQ(platform::LastInternetError(), platform::kInternetErrorOperationCancelled);
}

}  // namespace
}  // namespace qmtest
