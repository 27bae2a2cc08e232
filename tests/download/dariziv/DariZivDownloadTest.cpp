// The segmented downloader end to end against a local HTTP server.
#include <gtest/gtest.h>

#include "DariZivTestSupport.h"
#include "platform/files.h"
#include "platform/message_window.h"
#include "support/FileSizeLimit.h"

namespace qmtest {
namespace {

using DariZivTest = DownloadTest;

TEST_F(DariZivTest, PlacesTheWholeBodyAndReportsOnTheWindowThread) {
  std::string body = Body(50 * 1024 + 123);
  server.SetFile("/GH/PCOB/patch_12.zip", body);
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  // GetKind reports the kind before any Start has been made.
  EXPECT_EQ(downloader.GetKind(), DOWNLOAD_KIND_DARIZIV);

  // Start only prepares the transfer: the state is PREPARED, and nothing reaches the server until
  // Run.
  ASSERT_TRUE(downloader.Start(server.Url("/GH/PCOB/patch_12.zip").c_str(), "patch_12.zip", window.window(), 42));
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_PREPARED);
  downloader.Run();
  // Wait(true) returns true once the queued transfer has ended, so the state and file checks below
  // see the final result.
  EXPECT_TRUE(downloader.Wait(true));

  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "patch_12.zip"), body);
  // The staging part file under temp_d, named after the destination's stem with ".0", is gone once
  // the body has been placed.
  EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.patch_12.0"));
  EXPECT_EQ(downloader.ResponseCode(), 0);  // this downloader never sets it
  // Every notification has been handled by the time Wait returns.
  EXPECT_EQ(window.States(),
            (std::vector<uint32_t>{DOWNLOAD_STATE_PREPARED, DOWNLOAD_STATE_RUNNING, DOWNLOAD_STATE_SUCCESS}));
  // ProgressOf keeps only the progress notifications; the last one must report all 51323 bytes of
  // the 51323-byte body.
  auto progress = ProgressOf(window.Notifications());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().total, static_cast<int64_t>(body.size()));
  EXPECT_EQ(progress.back().received, static_cast<int64_t>(body.size()));
  for (const auto& n : window.Notifications()) {
    EXPECT_EQ(n.wParam, 42u);
    // The sender is the downloader itself, so a handler can call back into it through the
    // notification.
    EXPECT_EQ(n.sender, &downloader);
    EXPECT_EQ(n.thread, window.threadId());
  }
  int64_t total = 0, received = 0;
  EXPECT_TRUE(downloader.GetProgress(&total, &received));
  EXPECT_EQ(received, static_cast<int64_t>(body.size()));

  auto requests = server.RequestsFor("/GH/PCOB/patch_12.zip");
  // A single request fetches the whole body: no second request or range is sent for this file.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("User-Agent"), "DOWN_ANT_BY_QUIL");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");

  // Reset gives a fresh manager; the object is reused for the next file.
  downloader.Reset();
  // After Reset the new manager has no sample, so GetProgress returns false.
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
  EXPECT_FALSE(downloader.GetProgress(&total, &received));
  server.SetFile("/second.ini", "[a]\r\nb=1\r\n");
  // The Download helper reuses the same object and window, which shows Reset left it ready for
  // another Start.
  EXPECT_EQ(Download(downloader, server.Url("/second.ini"), "second.ini", window.window()), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "second.ini"), "[a]\r\nb=1\r\n");
}

// Each case must be refused by Start itself: an empty or null url or path, a text that is not a
// url, an unknown scheme, or a 300-character path.
TEST_F(DariZivTest, StartRejectsMissingOrUnusableArguments) {
  struct Case {
    const char* url;
    const char* path;
  };
  std::string good = server.Url("/a.zip");
  std::string longPath(300, 'p');
  const Case cases[] = {{"", "a.zip"},
                        {nullptr, "a.zip"},
                        {good.c_str(), ""},
                        {good.c_str(), nullptr},
                        {"not a url", "a.zip"},
                        {"unknown://host/a.zip", "a.zip"},
                        {good.c_str(), longPath.c_str()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url ? c.url : "(null)") + " -> " + (c.path ? c.path : "(null)"));
    NotifyWindowThread window;
    CAutoDownload_DariZiv downloader;
    // A refusal shows both as a false return and as a single START_FAILED notification.
    EXPECT_FALSE(downloader.Start(c.url, c.path, window.window(), 1));
    EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_START_FAILED);
    EXPECT_EQ(window.States(), std::vector<uint32_t>{DOWNLOAD_STATE_START_FAILED});
    downloader.Run();  // does nothing without a successful Start
    EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_START_FAILED);
    EXPECT_FALSE(downloader.Wait(true));  // nothing was queued: returns at once
  }
  // No case got as far as sending a request.
  EXPECT_TRUE(server.Requests().empty());
}

// Error statuses and bodies shorter than announced all end FAILED with a DownState code in the
// log, and the older destination file is removed.
TEST_F(DariZivTest, FailedResponsesEndInFailureAndDeleteTheDestination) {
  struct Case {
    const char* name;
    HttpPathBehaviour behaviour;
    const char* logText;
  };
  const Case cases[] = {
      {"404", HttpPathBehaviour::Status(404, "<h1>missing</h1>"), "DownState =24 StatusCode =404"},
      {"401", HttpPathBehaviour::Status(401, "no"), "DownState =23 StatusCode =401"},
      {"407", HttpPathBehaviour::Status(407, "no"), "DownState =22 StatusCode =407"},
      {"500", HttpPathBehaviour::Status(500, "oops"), "DownState =24 StatusCode =500"},
      // Bodies that end before their announced length are truncated downloads.
      {"cut", HttpPathBehaviour::CutAfter(5000), "DownState =25"},
      {"short", HttpPathBehaviour::AnnounceLength(20000), "DownState =25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old content is written first, so a missing file afterwards proves the destination was
    // deleted, not merely left unwritten.
    WriteFile(scratch / "GameInfo.ini", "old");
    server.SetFile("/GameInfo.ini", Body(12000));
    server.SetBehaviour("/GameInfo.ini", c.behaviour);
    NotifyWindowThread window;
    CAutoDownload_DariZiv downloader;
    EXPECT_EQ(Download(downloader, server.Url("/GameInfo.ini"), "GameInfo.ini", window.window()),
              DOWNLOAD_STATE_FAILED);
    EXPECT_FALSE(Exists(scratch / "GameInfo.ini"));
    EXPECT_EQ(window.States(),
              (std::vector<uint32_t>{DOWNLOAD_STATE_PREPARED, DOWNLOAD_STATE_RUNNING, DOWNLOAD_STATE_FAILED}));
    EXPECT_NE(LogText().find(c.logText), std::string::npos) << LogText();
    EXPECT_TRUE(Exists(scratch / "temp_d/~Rv.temp.GameInfo.0"));  // the part file stays
  }
}

// The server is destroyed when the block ends, so the url names a server that no longer answers.
TEST_F(DariZivTest, UnreachableServerFails) {
  std::string url;
  {
    HttpTestServer gone;
    url = gone.Url("/a.zip");
  }
  CAutoDownload_DariZiv downloader;
  EXPECT_EQ(Download(downloader, url, "a.zip"), DOWNLOAD_STATE_FAILED);
  EXPECT_NE(LogText().find("DownState =20"), std::string::npos) << LogText();
}

// Without a Content-Length, progress notifications still arrive but carry no progress and no
// speed.
TEST_F(DariZivTest, WithoutContentLengthProgressIsUnknownButTheFileIsPlaced) {
  std::string body = Body(30000);
  server.SetFile("/nolength.bin", body);
  server.SetBehaviour("/nolength.bin", HttpPathBehaviour::NoLength());
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  EXPECT_EQ(Download(downloader, server.Url("/nolength.bin"), "nolength.bin", window.window()), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "nolength.bin"), body);
  auto progress = ProgressOf(window.Notifications());
  EXPECT_FALSE(progress.empty());
  for (const auto& n : window.Notifications()) {
    EXPECT_FALSE(n.hasProgress);
    EXPECT_EQ(n.speed, 0);
  }
  // Both outputs start at -1, so the zeros checked below prove that GetProgress writes them even
  // when it returns false.
  int64_t total = -1, received = -1;
  EXPECT_FALSE(downloader.GetProgress(&total, &received));
  EXPECT_EQ(total, 0);
  EXPECT_EQ(received, 0);
}

// Each report counts one more block of 4096 bytes, capped at the size: report 0 says 4096, report
// 1 says 8192, and every report from 2 on says 10000, although each read brought only about 1000
// bytes.
TEST_F(DariZivTest, ProgressCountsWholeBlocksWhateverTheReadsReturned) {
  // Paced pieces of 1000 bytes: every read returns less than a block.
  const int64_t size = 10000;
  server.SetFile("/paced.bin", Body(size));
  server.SetBehaviour("/paced.bin", HttpPathBehaviour::Paced(20000));
  NotifyWindowThread window;
  CAutoDownload_DariZiv downloader;
  EXPECT_EQ(Download(downloader, server.Url("/paced.bin"), "paced.bin", window.window()), DOWNLOAD_STATE_SUCCESS);
  auto progress = ProgressOf(window.Notifications());
  // One report before the first read, then one per read.
  ASSERT_GT(progress.size(), static_cast<size_t>(size / 4096 + 2));
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].total, size);
    EXPECT_EQ(progress[i].received, std::min<int64_t>(size, 4096 * static_cast<int64_t>(i + 1))) << i;
  }
}

// An empty body still replaces the old content, leaving a zero-byte file.
TEST_F(DariZivTest, EmptyBodyIsPlaced) {
  server.SetFile("/empty.txt", "");
  WriteFile(scratch / "empty.txt", "old");
  CAutoDownload_DariZiv downloader;
  EXPECT_EQ(Download(downloader, server.Url("/empty.txt"), "empty.txt"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "empty.txt"), "");
}

TEST_F(DariZivTest, FollowsRedirections) {
  server.SetFile("/real/patch.zip", "the package");
  // Only /real/patch.zip holds the file; /old/patch.zip answers with a redirection to it.
  server.SetBehaviour("/old/patch.zip", HttpPathBehaviour::Redirect("/real/patch.zip"));
  CAutoDownload_DariZiv downloader;
  EXPECT_EQ(Download(downloader, server.Url("/old/patch.zip"), "patch.zip"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "patch.zip"), "the package");
}

TEST_F(DariZivTest, DestinationThatCannotBeWrittenEndsNotPlaced) {
  server.SetFile("/a.bin", "bytes");
  CAutoDownload_DariZiv downloader;
  // The folder does not exist, so the move out of staging fails: the state is NOT_PLACED rather
  // than FAILED, and the log records the move error.
  EXPECT_EQ(Download(downloader, server.Url("/a.bin"), "no_such_folder/a.bin"), DOWNLOAD_STATE_NOT_PLACED);
  EXPECT_NE(LogText().find("MoveFile Error"), std::string::npos) << LogText();
  // The part file is removed even though it was never placed.
  EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.a.0"));
}

// The size limit of 100000 bytes is smaller than the 300000-byte body, so writing the part file
// fails partway; the downloader is destroyed inside the scope, before the limit is lifted.
TEST_F(DariZivTest, FullDiskFailsTheSegmentInsteadOfPlacingAShortFile) {
  server.SetFile("/full.pak", Body(300000));
  uint32_t state = 0;
  {
    qmtest::ScopedFileSizeLimit full(100000);
    ASSERT_TRUE(full.ok());
    CAutoDownload_DariZiv downloader;
    state = Download(downloader, server.Url("/full.pak"), "full.pak");
  }
  EXPECT_EQ(state, DOWNLOAD_STATE_FAILED);
  EXPECT_FALSE(Exists(scratch / "full.pak"));
  EXPECT_NE(LogText().find("DownState =26"), std::string::npos) << LogText();
}

// temp_d and its .keep file are removed, so no part file can be created; the segment fails before
// any request is sent.
TEST_F(DariZivTest, MissingStagingFolderFailsTheSegment) {
  server.SetFile("/a.bin", "bytes");
  WriteFile(scratch / "a.bin", "old");
  ASSERT_TRUE(platform::DeleteFile("temp_d/.keep"));
  ASSERT_TRUE(platform::RemoveDir("temp_d"));
  CAutoDownload_DariZiv downloader;
  EXPECT_EQ(Download(downloader, server.Url("/a.bin"), "a.bin"), DOWNLOAD_STATE_FAILED);
  EXPECT_NE(LogText().find("DownState =15"), std::string::npos) << LogText();
  EXPECT_TRUE(server.Requests().empty());
}

// The window belongs to the test's own thread, so its handler runs only while the download helper
// waits; it reads GetState at each state message.
TEST_F(DariZivTest, WaitHandlesNotificationsToTheCallersOwnWindow) {
  server.SetFile("/own.bin", Body(20000));
  std::vector<uint32_t> states;
  int progress = 0;
  CAutoDownload_DariZiv downloader;
  platform::WindowHandle window = platform::CreateMessageWindow(
      "OwnWindow", [&](uint32_t message, platform::WParam, platform::LParam) -> platform::LResult {
        if (message == DOWNLOAD_MSG_STATE) states.push_back(downloader.GetState());
        if (message == DOWNLOAD_MSG_PROGRESS) ++progress;
        return 0;
      });
  EXPECT_EQ(Download(downloader, server.Url("/own.bin"), "own.bin", window), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(states, (std::vector<uint32_t>{DOWNLOAD_STATE_PREPARED, DOWNLOAD_STATE_RUNNING, DOWNLOAD_STATE_SUCCESS}));
  EXPECT_GT(progress, 0);
  // The window is destroyed only after the download has ended, because its handler refers to the
  // states, the counter and the downloader.
  platform::DestroyMessageWindow(window);
}

}  // namespace
}  // namespace qmtest
