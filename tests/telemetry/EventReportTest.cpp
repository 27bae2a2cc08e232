/*
 * Tests event telemetry: the record layout, the POST upload to a local HttpTestServer in place of
 * the log service, the retry rule, asynchronous reporting and the sharing of libcurl's global
 * set-up. Each test runs with the scratch folder as current directory, so Launch.log and qmbiID
 * live there, and with a fixed clock, device id and attribution set through SetEventContext.
 * curl_global_init and curl_global_cleanup are defined here to count calls before forwarding them
 * to libcurl.
 */
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/telemetry/EventRecord.h"
#include "common/telemetry/EventReport.h"
#include "common/telemetry/EventUpload.h"
#include "download/curl_global/CurlGlobal.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"

// libcurl's global set-up and clean-up as this program calls them, counted on their way to
// libcurl itself.
namespace {
std::atomic<int> g_curlInits{0};
std::atomic<int> g_curlCleanups{0};
}  // namespace

// Because this executable defines the symbol, the program's calls land here; dlsym with RTLD_NEXT
// finds libcurl's own definition once, and each call is counted before being passed on.
extern "C" CURLcode curl_global_init(long flags) {
  using Init = CURLcode (*)(long);
  static const Init real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "curl_global_init"));
  ++g_curlInits;
  return real(flags);
}

extern "C" void curl_global_cleanup(void) {
  using Cleanup = void (*)();
  static const Cleanup real = reinterpret_cast<Cleanup>(dlsym(RTLD_NEXT, "curl_global_cleanup"));
  ++g_curlCleanups;
  real();
}

namespace {

using qmtest::HttpReply;

constexpr const char* kServlet = "/qm-bi-log-service/UploadHttpServlet";
// Three parts joined by \x02, in the shape IdentityTest expects of GetDeviceId: prefix, machine
// hash and GUID.
const std::u16string kDeviceId =
    u"UNITYPC\x02"
    u"7304cf1868d986995c3b596b473502ada2a50076\x02"
    u"0f8fad5b-d9cb-469f-a165-70867728950e";

std::string Utf8(const std::u16string& text) {
  return platform::Utf16ToUtf8(text);
}

// A launcher folder as current directory, a local log service, and a fixed clock and identity.
class EventReportTest : public ::testing::Test {
 protected:
  // scratch is declared before m_changeDir, so the folder exists before it becomes current, and on
  // destruction the previous folder is restored before scratch removes its tree.
  EventReportTest() : m_changeDir(scratch.path()) {}
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    EventContext context = EventContext::Default();
    // A fixed reading, which the expected records show as their first field.
    context.localTime = [] { return platform::LocalTime{2024, 3, 5, 7, 8, 9, 500}; };
    context.deviceId = [] { return kDeviceId; };
    // Captures this, so each case can set attribution before a record is built.
    context.attribution = [this] { return attribution; };
    context.serviceBase = server.BaseUrl();
    SetEventContext(context);
  }
  void TearDown() override {
    // Pending asynchronous reports finish first, so none is delivered after the context returns to
    // the default.
    EXPECT_TRUE(WaitForPendingReports(10000));
    SetEventContext(EventContext::Default());
  }
  int LogLinesWith(const std::string& text) const {
    if (!qmtest::Exists(scratch / "Launch.log")) return 0;
    std::string log = qmtest::ReadFile(scratch / "Launch.log");
    int count = 0;
    // Occurrences are counted anywhere in Launch.log, resuming one character after each match; a
    // missing log counts as zero.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  qmtest::ScratchDir scratch;
  qmtest::HttpTestServer server;
  std::u16string attribution;

 private:
  qmtest::ChangeDir m_changeDir;
};

TEST_F(EventReportTest, RecordHasEighteenFieldsInOrder) {
  struct Case {
    const char* name;
    std::u16string attribution;
    const char* biId;  // nullptr: no "qmbiID" file
    std::u16string event, parameter, record;
  };
  // The first six fields, shared by both cases.
  const std::u16string head = u"2024-03-05 07:08:09\x01" + kDeviceId +
                              u"\x01"
                              u"1000000002\x01"
                              u"0\x01"
                              u"0\x01pc\x01";
  const Case cases[] = {
      {"no attribution, no qmbiID", u"", nullptr, u"LE_LauncherStart", u"",
       head + u"pc\x01"
              u"0x0\x01network\x01"
              u"0\x01"
              u"1000\x01v1.8\x01\x01\x01\x01\x01LE_LauncherStart\x01"},
      {"attribution and qmbiID", u"gclid\x02spring", "bi-\xe7\x9b\xae-77\n", u"LE_GamePatchFail", u"down patchfile",
       head + u"gclid\x02spring\x01"
              u"0x0\x01network\x01"
              u"0\x01"
              u"1000\x01v1.8\x01\x01\x01\x01"
              u"bi-目-77\n\x01LE_GamePatchFail\x01"
              u"down patchfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    attribution = c.attribution;
    // Only the second case writes qmbiID, so the first runs without the file; its content lands
    // verbatim, line end included, in a field of the record.
    if (c.biId) qmtest::WriteFile(scratch / "qmbiID", c.biId);
    std::u16string record = BuildEventRecord(c.event, c.parameter);
    EXPECT_EQ(Utf8(record), Utf8(c.record));
    size_t separators = 0;
    for (char16_t ch : record) separators += ch == u'\x01';
    // Seventeen separators mean eighteen fields; with an empty parameter the record ends on a
    // separator.
    EXPECT_EQ(separators, 17u);
  }
}

TEST_F(EventReportTest, UploadPostsTheRecordUnencoded) {
  server.SetPostReply(kServlet, HttpReply{200, "0"});
  std::u16string record = BuildEventRecord(u"LE_GameRepaireFail", u"失败&x=1 a:b");
  EXPECT_TRUE(UploadEvent(u"adevent", record));

  auto requests = server.RequestsFor(kServlet);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // Nothing travels in the query: appkey, type and log all go in the body.
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // The body is not URL-encoded: the parameter's &, =, space, colon and UTF-8 bytes appear as they
  // are.
  std::string expected = "appkey=5093712648820&type=adevent&log=2024-03-05 07:08:09\x01" + Utf8(kDeviceId) +
                         "\x01"
                         "1000000002\x01"
                         "0\x01"
                         "0\x01pc\x01pc\x01"
                         "0x0\x01network\x01"
                         "0\x01"
                         "1000\x01v1.8\x01\x01\x01\x01\x01LE_GameRepaireFail\x01\xe5\xa4\xb1\xe8\xb4\xa5&x=1 a:b";
  EXPECT_EQ(requests[0].body, expected);
  EXPECT_EQ(EventUploadBody(u"adevent", record), expected);
  // The run log holds the whole body, in the log's code page.
  EXPECT_EQ(LogLinesWith("]: " + platform::Utf8ToCp936(expected) + "\n"), 1);
}

TEST_F(EventReportTest, AnswerWithoutZeroIsRetriedUpToFiveTimes) {
  struct Case {
    HttpReply reply;
    size_t attempts;
  };
  // A body that contains the character 0 anywhere ends the attempts ("10", "error 0"); any other
  // body, empty included, is retried up to five attempts, whatever the status.
  const Case cases[] = {
      {{200, "1"}, 5},        {{200, "10"}, 1}, {{200, ""}, 5}, {{500, "error 0"}, 1},  // the status is not examined
      {{404, "not here"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body);
    server.ClearRequests();
    // A fresh log per case, so the line count belongs to this case alone.
    std::remove((scratch / "Launch.log").c_str());
    server.SetPostReply(kServlet, c.reply);
    ReportEvent(u"LE_UpdateSelfStart", u"");
    EXPECT_EQ(server.RequestsFor(kServlet).size(), c.attempts);
    EXPECT_EQ(LogLinesWith("appkey=5093712648820&type=adevent&log="), static_cast<int>(c.attempts));
    for (const auto& request : server.RequestsFor(kServlet)) {
      EXPECT_EQ(request.body, server.RequestsFor(kServlet)[0].body);  // the record is built once
    }
  }
}

TEST_F(EventReportTest, UnreachableServiceFailsQuietlyAfterFiveAttempts) {
  // With the server stopped every attempt fails to connect, yet each of the five still writes a
  // log line naming the event.
  server.Stop();
  ReportEvent(u"LE_GameStartError", u"2");
  EXPECT_EQ(LogLinesWith("LE_GameStartError"), 5);
}

TEST_F(EventReportTest, AsyncReportReturnsAtOnceAndDeliversOnItsOwnThread) {
  // The service holds every upload until the test lets it answer.
  std::mutex mutex;
  std::condition_variable changed;
  bool answer = false;
  int waiting = 0;
  int answered = 0;
  // The handler blocks inside the server until answer is set or ten seconds pass, so both uploads
  // stay unanswered meanwhile.
  server.SetPostHandler(kServlet, [&](const qmtest::HttpRequestRecord&) {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return answer; });
    ++answered;
    return HttpReply{200, "0"};
  });
  ReportEventAsync(u"QM_DOWNLOAD_INSTALL_FAIL", u"write file");
  ReportEventAsync(u"QM_DOWNLOAD_INSTALL_START", u"");
  {
    // Both calls returned before any upload was answered, and both uploads are under way at once.
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_EQ(answered, 0);
    // waiting reaching 2 while nothing is answered shows both uploads in flight at once.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return waiting == 2; })) << waiting;
    answer = true;
  }
  changed.notify_all();
  ASSERT_TRUE(WaitForPendingReports(10000));
  auto requests = server.RequestsFor(kServlet);
  ASSERT_EQ(requests.size(), 2u);
  int fail = 0;
  // The two records differ by event, so exactly one body carries the failure with its parameter.
  for (const auto& r : requests) fail += r.body.find("\x01QM_DOWNLOAD_INSTALL_FAIL\x01write file") != std::string::npos;
  EXPECT_EQ(fail, 1);
}

// An upload takes and releases a reference to libcurl's global set-up: while another holder (the
// procedure manager) keeps one, libcurl is neither set up again nor cleaned up under it.
TEST_F(EventReportTest, UploadsShareTheGlobalInitialisation) {
  server.SetPostReply(kServlet, HttpReply{200, "0"});
  // Counts are taken relative to their values now, since earlier tests in the same process also
  // set libcurl up.
  const int inits = g_curlInits;
  const int cleanups = g_curlCleanups;
  {
    CurlGlobalReference manager;
    ASSERT_TRUE(manager.held());
    ASSERT_EQ(g_curlInits - inits, 1) << "libcurl was already set up when the test began";
    ReportEvent(u"LE_LauncherStart", u"");
    EXPECT_EQ(g_curlInits - inits, 1);
    EXPECT_EQ(g_curlCleanups - cleanups, 0);
  }
  EXPECT_EQ(g_curlCleanups - cleanups, 1);
  // Alone, an upload sets libcurl up and cleans it up again.
  ReportEvent(u"LE_LauncherStart", u"");
  EXPECT_EQ(g_curlInits - inits, 2);
  EXPECT_EQ(g_curlCleanups - cleanups, 2);
  EXPECT_EQ(server.RequestsFor(kServlet).size(), 2u);
}

}  // namespace
