// The local HTTP server that every transfer test relies on.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

#include "download/curl_global/CurlGlobal.h"
#include "platform/clock.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"

namespace qmtest {
namespace {

// The outcome of one libcurl transfer: its result code, the HTTP status and the received body.
struct Fetched {
  CURLcode result = CURLE_OK;
  long status = 0;
  std::string body;
};

// Performs a blocking GET, or a POST when postBody is given, and collects the body through a
// captureless lambda; the unary plus turns that lambda into the plain function pointer libcurl's C
// interface takes.
Fetched Fetch(const std::string& url, const char* postBody = nullptr) {
  Fetched fetched;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (postBody) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched.body);
  fetched.result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
  curl_easy_cleanup(curl);
  return fetched;
}

class HttpTestServerTest : public ::testing::Test {
 protected:
  // Every test needs the libcurl global reference held before Fetch creates a handle.
  void SetUp() override { ASSERT_TRUE(curl.held()); }
  CurlGlobalReference curl;
};

TEST_F(HttpTestServerTest, ServesFilesAndRecordsEveryRequest) {
  ScratchDir folder;
  WriteFile(folder / "GH/PCOB/version.txt", "1.0.1");
  WriteFile(folder / "shadowed.txt", "from disk");
  HttpTestServer server;
  ASSERT_TRUE(server.ok());
  server.ServeFolder(folder.path());
  // An in-memory file takes priority over the served folder, as the "/shadowed.txt" check shows.
  server.SetFile("/shadowed.txt", "from memory");
  server.SetPostReply("/post", HttpReply{201, "made"});

  Fetched version = Fetch(server.Url("/GH/PCOB/version.txt?rand=123"));
  EXPECT_EQ(version.status, 200);
  EXPECT_EQ(version.body, "1.0.1");
  EXPECT_EQ(Fetch(server.Url("/shadowed.txt")).body, "from memory");
  EXPECT_EQ(Fetch(server.Url("/missing")).status, 404);
  // A path that climbs out of the served folder gets 404 and no file from outside it.
  EXPECT_EQ(Fetch(server.Url("/../etc/passwd")).status, 404);
  Fetched posted = Fetch(server.Url("/post?x=1"), "a=1&b=2");
  EXPECT_EQ(posted.status, 201);
  EXPECT_EQ(posted.body, "made");
  // A POST to a path that has no post reply gets 404.
  EXPECT_EQ(Fetch(server.Url("/elsewhere"), "z").status, 404);

  auto requests = server.Requests();
  // Six fetches give six records, the 404s included; index 4 is the POST with its query and body
  // split apart.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/GH/PCOB/version.txt");
  EXPECT_EQ(requests[0].query, "rand=123");
  EXPECT_EQ(requests[4].method, "POST");
  EXPECT_EQ(requests[4].query, "x=1");
  EXPECT_EQ(requests[4].body, "a=1&b=2");
  EXPECT_EQ(server.RequestsFor("/post").size(), 1u);
  server.ClearRequests();
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(HttpTestServerTest, StopEndsAStalledAnswerPromptly) {
  HttpTestServer server;
  server.SetFile("/stalled", std::string(10000, 'x'));
  // The answer stalls after a first part, yet Stop must return within 3 s and make the client's
  // transfer fail.
  server.SetBehaviour("/stalled", HttpPathBehaviour::StallAfter(100, 0));
  Fetched fetched;
  std::thread client([&] { fetched = Fetch(server.Url("/stalled")); });
  ASSERT_TRUE(server.WaitForRequests(1, 5000));
  uint32_t begin = platform::TickCount();
  server.Stop();
  EXPECT_LT(platform::TickCount() - begin, 3000u);
  client.join();
  EXPECT_NE(fetched.result, CURLE_OK);
  server.Stop();  // again: nothing happens
}

TEST_F(HttpTestServerTest, ManyServersStartAndStop) {
  // Twenty servers in a row, each of which must start and serve its own content, so a failed start
  // or a wrong body shows which round broke.
  for (int i = 0; i < 20; ++i) {
    HttpTestServer server;
    ASSERT_TRUE(server.ok()) << i;
    server.SetFile("/n", std::to_string(i));
    EXPECT_EQ(Fetch(server.Url("/n")).body, std::to_string(i));
  }
}

}  // namespace
}  // namespace qmtest
