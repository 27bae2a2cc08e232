/*
 * Drives CAutoDownload_Curl against the local HTTP server through the DownloadTest fixture. Each
 * test sets up a served path and its behaviour, runs Start, Run and Wait (mostly through
 * Download), then checks the final state, the destination and temporary files, the log and the
 * notifications NotifyWindowThread recorded. Temporary files live in temp_d and are named
 * "~Rv.temp." plus the destination's file name without its folder and last extension.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "DownloadTestFixture.h"
#include "NotifyWindowThread.h"
#include "platform/files.h"
#include "support/FileSizeLimit.h"

namespace qmtest {
namespace {

using Notifications = std::vector<DownloadNotification>;

TEST_F(DownloadTest, SuccessPlacesBodyAndNotifiesEveryStateOnTheWindowThread) {
  std::string body = Body(300 * 1024);
  server.SetFile("/GH/PCOB/patch_12.zip", body);
  NotifyWindowThread window;
  CAutoDownload_Curl downloader;

  ASSERT_TRUE(downloader.Start(server.Url("/GH/PCOB/patch_12.zip").c_str(), "patch_12.zip", window.window(), 42));
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_PREPARED);
  // Start on its own already creates the temporary file and reports PREPARED; Run does the
  // transfer.
  EXPECT_TRUE(Exists(scratch / "temp_d/~Rv.temp.patch_12"));
  downloader.Run();
  EXPECT_TRUE(downloader.Wait(true));

  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(downloader.ResponseCode(), 200);
  EXPECT_EQ(ReadFile(scratch / "patch_12.zip"), body);
  // After a success the temporary file is gone, because its content was placed at the destination.
  EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.patch_12"));
  // Synchronous delivery: everything has been handled by the time Run returns.
  EXPECT_EQ(window.States(),
            (std::vector<uint32_t>{DOWNLOAD_STATE_PREPARED, DOWNLOAD_STATE_RUNNING, DOWNLOAD_STATE_SUCCESS}));
  // Every notification carries the id given to Start (42) and the downloader as sender, and is
  // handled on the window's own thread.
  for (const auto& n : window.Notifications()) {
    EXPECT_EQ(n.wParam, 42u);
    EXPECT_EQ(n.sender, &downloader);
    EXPECT_EQ(n.thread, window.threadId());
  }
  // Exactly one request: nothing is fetched before or after the GET.
  EXPECT_EQ(server.RequestsFor("/GH/PCOB/patch_12.zip").size(), 1u);

  // The object is reused: Reset, then a second download into another file.
  downloader.Reset();
  // Reset returns the object to IDLE so that Start can be called again.
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
  server.SetFile("/second.ini", "[a]\r\nb=1\r\n");
  // No id is passed, so Download's default id 7 is used.
  EXPECT_EQ(Download(downloader, server.Url("/second.ini"), "second.ini", window.window()), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "second.ini"), "[a]\r\nb=1\r\n");
}

TEST_F(DownloadTest, EmptyBodyIsASuccess) {
  server.SetFile("/empty.txt", "");
  CAutoDownload_Curl downloader;
  // Download passes window 0 here, and the transfer still completes.
  EXPECT_EQ(Download(downloader, server.Url("/empty.txt"), "empty.txt"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_TRUE(Exists(scratch / "empty.txt"));
  EXPECT_EQ(ReadFile(scratch / "empty.txt"), "");
}

TEST_F(DownloadTest, ErrorStatusFailsKeepsCodeAndLeavesErrorBodyInTemporaryFile) {
  for (int status : {404, 500}) {
    SCOPED_TRACE(status);
    // The old destination is rewritten every round, so the check below shows whether this round
    // touched it.
    WriteFile(scratch / "GameInfo.ini", "old");
    server.SetBehaviour("/GameInfo.ini", HttpPathBehaviour::Status(status, "<h1>error page</h1>"));
    CAutoDownload_Curl downloader;
    EXPECT_EQ(Download(downloader, server.Url("/GameInfo.ini"), "GameInfo.ini"), DOWNLOAD_STATE_FAILED);
    EXPECT_EQ(downloader.ResponseCode(), status);
    // The error page body stays in the temporary file named after GameInfo.ini.
    EXPECT_EQ(ReadFile(scratch / "temp_d/~Rv.temp.GameInfo"), "<h1>error page</h1>");
    EXPECT_EQ(ReadFile(scratch / "GameInfo.ini"), "old");
  }
  // A path never set on the server also gives 404 and FAILED.
  CAutoDownload_Curl downloader;
  EXPECT_EQ(Download(downloader, server.Url("/missing.zip"), "missing.zip"), DOWNLOAD_STATE_FAILED);
  EXPECT_EQ(downloader.ResponseCode(), 404);
}

TEST_F(DownloadTest, MissingLengthFailsTheLengthCheckWithItsLogLine) {
  std::string body = Body(5000);
  server.SetFile("/nolength.bin", body);
  server.SetBehaviour("/nolength.bin", HttpPathBehaviour::NoLength());
  CAutoDownload_Curl downloader;
  // Without Content-Length the announced length is logged as -1, which differs from the 5000 bytes
  // received, so the state is BAD_LENGTH even with status 200.
  EXPECT_EQ(Download(downloader, server.Url("/nolength.bin"), "nolength.bin"), DOWNLOAD_STATE_BAD_LENGTH);
  EXPECT_EQ(downloader.ResponseCode(), 200);
  EXPECT_NE(LogText().find("]: file len not mate httpLen = -1,downedlen = 5000\n"), std::string::npos) << LogText();
  EXPECT_EQ(ReadFile(scratch / "temp_d/~Rv.temp.nolength"), body);  // the temporary file stays
  EXPECT_FALSE(Exists(scratch / "nolength.bin"));
}

// A body that ends before its announced length never reaches the destination, which keeps
// its old content.
TEST_F(DownloadTest, CutOffBodyFailsAndKeepsTheOldDestination) {
  struct Case {
    const char* name;
    HttpPathBehaviour behaviour;
  };
  // Three ways a 100000-byte body can fall short: closed at 70000 bytes, 200000 bytes announced,
  // or closed before the first byte.
  const Case cases[] = {
      {"connection closed mid-body", HttpPathBehaviour::CutAfter(70000)},
      {"announced more than sent", HttpPathBehaviour::AnnounceLength(200000)},
      {"closed before any byte", HttpPathBehaviour::CutAfter(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored every round so that each case starts from the same old content.
    WriteFile(scratch / "data.pak", "previous version");
    server.SetFile("/data.pak", Body(100000));
    server.SetBehaviour("/data.pak", c.behaviour);
    CAutoDownload_Curl downloader;
    EXPECT_EQ(Download(downloader, server.Url("/data.pak"), "data.pak"), DOWNLOAD_STATE_FAILED);
    EXPECT_EQ(ReadFile(scratch / "data.pak"), "previous version");
  }
}

// A disk that fills up (here: a file size limit) ends the transfer with the write error.
TEST_F(DownloadTest, FullDiskFailsAndKeepsTheOldDestination) {
  WriteFile(scratch / "full.pak", "previous version");
  server.SetFile("/full.pak", Body(300000));
  uint32_t state = 0;
  {
    // The limit holds only inside this block, so the checks below run without it.
    qmtest::ScopedFileSizeLimit full(100000);
    ASSERT_TRUE(full.ok());
    CAutoDownload_Curl downloader;
    state = Download(downloader, server.Url("/full.pak"), "full.pak");
  }
  EXPECT_EQ(state, DOWNLOAD_STATE_FAILED);
  // The temporary file stops at exactly the 100000-byte limit.
  EXPECT_EQ(ReadFile(scratch / "temp_d/~Rv.temp.full").size(), 100000u);
  EXPECT_EQ(ReadFile(scratch / "full.pak"), "previous version");
}

TEST_F(DownloadTest, RedirectIsFollowed) {
  std::string body = Body(20000);
  server.SetFile("/new/place.zip", body);
  server.SetBehaviour("/old/place.zip", HttpPathBehaviour::Redirect("/new/place.zip"));
  CAutoDownload_Curl downloader;
  EXPECT_EQ(Download(downloader, server.Url("/old/place.zip"), "place.zip"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(downloader.ResponseCode(), 200);
  EXPECT_EQ(ReadFile(scratch / "place.zip"), body);
  // Two requests: one to the old path, which answers with the redirect, and one to the target.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(DownloadTest, ReadOnlyDestinationIsOverwritten) {
  WriteFile(scratch / "Launcher/QMLauncher.ini", "old");
  // The path uses the downloader's backslash form, relative to the scratch folder, which is the
  // current directory.
  ASSERT_TRUE(platform::SetReadOnly("Launcher\\QMLauncher.ini", true));
  server.SetFile("/QMLauncher.ini", "new");
  CAutoDownload_Curl downloader;
  EXPECT_EQ(Download(downloader, server.Url("/QMLauncher.ini"), "Launcher\\QMLauncher.ini"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(scratch / "Launcher/QMLauncher.ini"), "new");
}

// The checked body is moved into place; a destination on another file system gets a copy.
TEST_F(DownloadTest, DestinationOnAnotherFileSystemIsCopied) {
  struct stat here, there;
  // Skipped unless /dev/shm is on a different device from the scratch folder; otherwise the body
  // would be moved rather than copied.
  if (::stat(scratch.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  char pattern[] = "/dev/shm/qmtest-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string other = pattern;
  ::setenv("QM_DRIVE_R", other.c_str(), 1);
  std::string body = Body(150000);
  server.SetFile("/far.pak", body);
  WriteFile(other + "/far.pak", "old");
  ::chmod((other + "/far.pak").c_str(), 0444);
  CAutoDownload_Curl downloader;
  EXPECT_EQ(Download(downloader, server.Url("/far.pak"), "R:\\far.pak"), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(ReadFile(other + "/far.pak"), body);
  EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.far"));
  ::unsetenv("QM_DRIVE_R");
  ::unlink((other + "/far.pak").c_str());
  ::rmdir(other.c_str());
}

TEST_F(DownloadTest, DestinationThatCannotBeWrittenEndsNotPlacedWithItsLogLine) {
  server.SetFile("/a.zip", "body");
  CAutoDownload_Curl downloader;
  // The folder does not exist, so placing fails after a good transfer and the state is NOT_PLACED.
  EXPECT_EQ(Download(downloader, server.Url("/a.zip"), "no_such_folder\\a.zip"), DOWNLOAD_STATE_NOT_PLACED);
  EXPECT_NE(LogText().find("]: FILE =AutoDownload_Curl, Line =210,DownFile Error MoveFile Error ErrorCode ="),
            std::string::npos)
      << LogText();
  EXPECT_FALSE(Exists(scratch / "temp_d/~Rv.temp.a"));  // deleted whatever the copy's outcome
}

TEST_F(DownloadTest, VanishedTemporaryFileEndsInTheFailureClass) {
  server.SetFile("/gone.zip", Body(400000));
  // The body stalls partway, which gives the hook time to delete the temporary file during the
  // transfer.
  server.SetBehaviour("/gone.zip", HttpPathBehaviour::StallAfter(100000, 200));
  bool deleted = false;
  NotifyWindowThread window([&](const DownloadNotification& n) {
    // Deletes the temporary file on the first progress message; the relative path works because
    // the scratch folder is the current directory.
    if (n.message == DOWNLOAD_MSG_PROGRESS && !deleted) deleted = platform::DeleteFile("temp_d/~Rv.temp.gone");
  });
  CAutoDownload_Curl downloader;
  uint32_t state = Download(downloader, server.Url("/gone.zip"), "gone.zip", window.window());
  EXPECT_TRUE(deleted);
  EXPECT_EQ(state, DOWNLOAD_STATE_NOT_PLACED);
  EXPECT_EQ(window.States().back(), DOWNLOAD_STATE_NOT_PLACED);
  EXPECT_FALSE(Exists(scratch / "gone.zip"));
  // The vanished file shows up in the log as a GetFileSize error.
  EXPECT_NE(LogText().find("DownFile Error GetFileSize Error"), std::string::npos) << LogText();
}

TEST_F(DownloadTest, StopDuringTransferEndsInFailure) {
  server.SetFile("/slow.zip", Body(400000));
  // 400000 bytes at this pace take the 4 s mentioned below.
  server.SetBehaviour("/slow.zip", HttpPathBehaviour::Paced(100000));
  CAutoDownload_Curl downloader;
  // Stop comes from another thread, as the interface allows.
  NotifyWindowThread window([&](const DownloadNotification& n) {
    // Stop is called from the window thread on the first progress message received while RUNNING.
    if (n.message == DOWNLOAD_MSG_PROGRESS && n.state == DOWNLOAD_STATE_RUNNING) downloader.Stop();
  });
  uint32_t begin = platform::TickCount();
  EXPECT_EQ(Download(downloader, server.Url("/slow.zip"), "slow.zip", window.window()), DOWNLOAD_STATE_FAILED);
  EXPECT_LT(platform::TickCount() - begin, 3000u);  // well before the 4 s the body takes
  // A stopped transfer passes through IDLE before ending FAILED.
  EXPECT_EQ(window.States(), (std::vector<uint32_t>{DOWNLOAD_STATE_PREPARED, DOWNLOAD_STATE_RUNNING,
                                                    DOWNLOAD_STATE_IDLE, DOWNLOAD_STATE_FAILED}));
  EXPECT_FALSE(Exists(scratch / "slow.zip"));
}

TEST_F(DownloadTest, SecondStartWhileRunningIsRefused) {
  server.SetFile("/first.zip", Body(200000));
  // The stall keeps the first transfer running while the hook tries a second Start.
  server.SetBehaviour("/first.zip", HttpPathBehaviour::StallAfter(50000, 300));
  server.SetFile("/other.zip", "other");
  CAutoDownload_Curl downloader;
  int refused = 0;
  NotifyWindowThread window([&](const DownloadNotification& n) {
    if (n.message != DOWNLOAD_MSG_PROGRESS || refused > 0) return;
    // A second Start during a run returns false and leaves the state RUNNING; refused ends the
    // attempts after the first one.
    if (!downloader.Start(server.Url("/other.zip").c_str(), "other.zip", 0, 9)) ++refused;
    EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_RUNNING);
  });
  EXPECT_EQ(Download(downloader, server.Url("/first.zip"), "first.zip", window.window()), DOWNLOAD_STATE_SUCCESS);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(ReadFile(scratch / "first.zip").size(), 200000u);
  EXPECT_FALSE(Exists(scratch / "other.zip"));
  // The refused Start sent no request.
  EXPECT_TRUE(server.RequestsFor("/other.zip").empty());
}

TEST_F(DownloadTest, StartFailuresAndRunWithoutStart) {
  NotifyWindowThread window;
  CAutoDownload_Curl downloader;
  downloader.Run();  // nothing prepared: nothing happens
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_IDLE);
  int64_t total = -5, received = -5;
  // With no transfer, GetProgress returns false and leaves its outputs untouched, as total still
  // being -5 shows.
  EXPECT_FALSE(downloader.GetProgress(&total, &received));
  EXPECT_EQ(total, -5);

  server.SetFile("/x.zip", "x");
  ASSERT_TRUE(downloader.Start(server.Url("/x.zip").c_str(), "x.zip", window.window(), 3));
  downloader.Reset();
  // An empty argument fails and is told to the window of the previous Start.
  EXPECT_FALSE(downloader.Start("", "x.zip", 0, 0));
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_START_FAILED);
  // The two null-argument failures add no state message: the list below holds only one
  // START_FAILED.
  EXPECT_FALSE(downloader.Start(server.Url("/x.zip").c_str(), nullptr, 0, 0));
  EXPECT_FALSE(downloader.Start(nullptr, "x.zip", 0, 0));
  EXPECT_EQ(window.States(),
            (std::vector<uint32_t>{DOWNLOAD_STATE_PREPARED, DOWNLOAD_STATE_IDLE, DOWNLOAD_STATE_START_FAILED}));
  // Run after a failed Start does nothing; the state stays START_FAILED.
  downloader.Run();
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_START_FAILED);

  // Without the "temp_d" folder the temporary file cannot be opened.
  ASSERT_TRUE(platform::DeleteFile("temp_d/.keep"));
  // The Start with x.zip above created this temporary file, and it must go before the folder can
  // be removed.
  ASSERT_TRUE(platform::DeleteFile("temp_d/~Rv.temp.x"));
  ASSERT_TRUE(platform::RemoveDir("temp_d"));
  EXPECT_FALSE(downloader.Start(server.Url("/x.zip").c_str(), "x.zip", 0, 0));
  EXPECT_EQ(downloader.GetState(), DOWNLOAD_STATE_START_FAILED);
  // No request was sent, because every Start here either failed or was Reset before Run.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(DownloadTempName, IsTheFileNameWithoutFolderAndLastExtension) {
  struct Case {
    const char* destination;
    const char* temp;
  };
  // Only the last extension is dropped (b.tar.gz gives b.tar), both kinds of separator count, and
  // a name without an extension stays whole; in dir.v2\noext the dot belongs to the folder.
  const Case cases[] = {
      {"D:\\Game\\Launcher\\patch_12.zip", "temp_d/~Rv.temp.patch_12"},
      {"C:\\a\\b.tar.gz", "temp_d/~Rv.temp.b.tar"},
      {"..\\client\\Gearhollow.exe", "temp_d/~Rv.temp.Gearhollow"},
      {"temp_patch/AutoPatch.ini", "temp_d/~Rv.temp.AutoPatch"},
      {"version", "temp_d/~Rv.temp.version"},
      {"dir.v2\\noext", "temp_d/~Rv.temp.noext"},
      // A two-byte character whose second byte is "\\" is not a separator.
      {"a\\\x81\\.pak", "temp_d/~Rv.temp.\x81\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(CAutoDownload_Curl::TempFileNameFor(c.destination), c.temp) << c.destination;
}

}  // namespace
}  // namespace qmtest
