// The manager's download routine: attempts, transfer label, cache-busting, disk check.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "ProcedureFixture.h"
#include "common/notifications/Notifications.h"
#include "download/CAutoDownload.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

class DownloadFileRules : public ProcedureFixture {
 protected:
  // The transfer-label words of the "start file download:" lines, in order.
  std::string Labels() const {
    std::string words;
    std::string log = Log();
    std::regex line(R"(start file download: (Curl|Ant) )");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
      words += (*it)[1].str() + " ";
    }
    return words;
  }
};

TEST_F(DownloadFileRules, AnEmptyUrlFailsSilently) {
  EXPECT_FALSE(m_manager->DownloadFile("", "x.bin", 3));
  EXPECT_FALSE(fs::exists(Launcher("Launch.log")));
  EXPECT_FALSE(fs::exists(Launcher("temp_d")));
}

TEST_F(DownloadFileRules, SixAttemptsInTwoPassesFlipTheLabelTwice) {
  EXPECT_FALSE(m_manager->DownloadFile(m_server.Url("/missing.bin"), "x.bin", 3));
  EXPECT_EQ(Labels(), "Curl Curl Curl Ant Ant Ant ");
  EXPECT_EQ(m_server.RequestsFor("/missing.bin").size(), 6u);
  EXPECT_NE(Log().find("start file download fail: 3 x.bin <-- " + m_server.Url("/missing.bin") + "?rand%3D"),
            std::string::npos)
      << Log();
  // The downloader was reset after the last attempt; its response code stays.
  EXPECT_NE(Log().find("ResponseCode =404, State = 0\n"), std::string::npos) << Log();

  // The label is back at "Curl" after two passes.
  m_server.SetFile("/ok.bin", "ok");
  ASSERT_TRUE(m_manager->DownloadFile(m_server.Url("/ok.bin"), "ok.bin", 3));
  EXPECT_EQ(Labels(), "Curl Curl Curl Ant Ant Ant Curl ");
}

TEST_F(DownloadFileRules, ThreeFailuresThenASuccessLeaveTheLabelAtAnt) {
  m_server.SetFile("/flaky.bin", "body");
  HttpPathBehaviour flaky = HttpPathBehaviour::Status(500, "busy");
  flaky.statusTimes = 3;
  m_server.SetBehaviour("/flaky.bin", flaky);
  ASSERT_TRUE(m_manager->DownloadFile(m_server.Url("/flaky.bin"), "flaky.bin", 2));
  EXPECT_EQ(ReadFile(Launcher("flaky.bin")), "body");
  m_server.SetFile("/next.bin", "next");
  ASSERT_TRUE(m_manager->DownloadFile(m_server.Url("/next.bin"), "next.bin", 2));
  EXPECT_EQ(Labels(), "Curl Curl Curl Ant Ant ");
  EXPECT_NE(Log().find("start file download success : 2 next.bin <-- " + m_server.Url("/next.bin") + "?rand="),
            std::string::npos);
}

TEST_F(DownloadFileRules, RequestsCarryTheTickAndAnEncodedPath) {
  m_server.SetFile("/GH/PCOB/Game_1.0/client/数据/a b.txt", "x");
  ASSERT_TRUE(m_manager->DownloadFile(Base() + "\\Game_1.0\\client\\\xCA\xFD\xBE\xDD\\a b.txt", "a.txt", 2));
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/GH/PCOB/Game_1.0/client/数据/a b.txt");
  EXPECT_TRUE(std::regex_match(requests[0].query, std::regex(R"(rand%3D\d+)"))) << requests[0].query;
}

TEST_F(DownloadFileRules, ProgressIsRelayedToTheMainWindow) {
  m_server.SetFile("/big.bin", std::string(3 << 20, 'b'));
  m_server.SetBehaviour("/big.bin", HttpPathBehaviour::Paced(2 << 20));
  // The transfer runs on a worker; the command window and the main window are this thread's.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_TRUE(m_manager->DownloadFile(m_server.Url("/big.bin"), "big.bin", 3));
    done = true;
  });
  ASSERT_TRUE(platform::RunMessageLoopUntil([&] { return done.load(); }, 20000));
  worker.join();
  std::vector<Notification> progress;
  size_t speeds = 0;
  for (const Notification& n : m_window->all()) {
    if (n.message == NM_DOWNLOAD_PROGRESS) progress.push_back(n);
    if (n.message == NM_DOWNLOAD_SPEED) ++speeds;
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(static_cast<uint32_t>(progress.back().lParam), 3u << 20);
  EXPECT_GE(speeds, 1u);
  EXPECT_LE(speeds, 3u);  // at most about once a second over a transfer of about 1.5 s
}

// A progress notification whose downloader cannot tell its progress (nothing transfers yet, or
// the server announced no length) reaches the main window as nothing: neither progress nor speed.
TEST_F(DownloadFileRules, UnknownProgressIsNotRelayed) {
  auto relayed = [&] {
    size_t count = 0;
    for (const Notification& n : m_window->all()) {
      count += n.message == NM_DOWNLOAD_PROGRESS || n.message == NM_DOWNLOAD_SPEED;
    }
    return count;
  };
  EXPECT_EQ(platform::SendMessage(m_manager->CommandWindow(), DOWNLOAD_MSG_PROGRESS, 3, 0), 1);
  EXPECT_EQ(relayed(), 0u);

  HttpPathBehaviour unannounced = HttpPathBehaviour::NoLength();
  unannounced.stallAfter = 1000;  // then nothing until the server stops
  m_server.SetFile("/unannounced.bin", std::string(4000, 'u'));
  m_server.SetBehaviour("/unannounced.bin", unannounced);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_FALSE(m_manager->DownloadFile(m_server.Url("/unannounced.bin"), "unannounced.bin", 3));
    done = true;
  });
  bool transferring = platform::RunMessageLoopUntil(
      [&] { return m_manager->HttpDownloader()->GetState() == DOWNLOAD_STATE_RUNNING && !m_server.Requests().empty(); },
      20000);
  EXPECT_TRUE(transferring);
  if (transferring) {
    EXPECT_EQ(platform::SendMessage(m_manager->CommandWindow(), DOWNLOAD_MSG_PROGRESS, 3, 0), 1);
    EXPECT_EQ(relayed(), 0u);
  }
  m_server.Stop();  // the transfer ends short; the later attempts find no server
  EXPECT_TRUE(platform::RunMessageLoopUntil([&] { return done.load(); }, 20000));
  worker.join();
  EXPECT_EQ(relayed(), 0u);
}

}  // namespace
}  // namespace qmtest
