/*
 * Checks that WriteLaunchLog adds printf-formatted lines to Launch.log in the current folder, each
 * after a bracketed time stamp. It also checks that an overlong message is cut and that lines
 * written by concurrent threads stay whole.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "common/base/LaunchLog.h"
#include "platform/clock.h"
#include "support/LogStamp.h"
#include "support/ScratchDir.h"

namespace {

TEST(LaunchLog, WritesTimestampedLinesAndTruncatesLongMessages) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  platform::LocalTime before = platform::Now();
  WriteLaunchLog("FILE=%s,LINE=%d ,DownloadFile", "Procedure\\ProcedureManager", 42);
  WriteLaunchLog("%s", std::string(2000, 'x').c_str());
  platform::LocalTime after = platform::Now();
  std::string log = qmtest::ReadFile(dir / "Launch.log");
  std::regex first(R"(^\[\d\d_\d\d:\d\d:\d\d\]: FILE=Procedure\\ProcedureManager,LINE=42 ,DownloadFile\n)");
  EXPECT_TRUE(std::regex_search(log, first)) << log;
  EXPECT_TRUE(qmtest::StampBetween(log, before, after));
  size_t second = log.find('\n') + 1;
  EXPECT_TRUE(qmtest::StampBetween(log.substr(second), before, after));
  // The prefix "[dd_hh:mm:ss]: " is 15 bytes, so the second message starts at second + 15; the
  // 2000-byte message is kept to 1023 bytes plus the newline.
  EXPECT_EQ(log.substr(second + 15), std::string(1023, 'x') + "\n");
}

TEST(LaunchLog, ConcurrentWritersNeverSplitALine) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i)
        WriteLaunchLog("thread %d line %d %s", t, i, std::string(200, static_cast<char>('a' + t)).c_str());
    });
  }
  for (auto& th : threads) th.join();
  std::string log = qmtest::ReadFile(dir / "Launch.log");
  // The back-reference \2{199} needs all 200 letters of a line to be the same one, so a line mixed
  // with another thread's bytes fails to match; 4 threads times 50 lines gives the 200 expected
  // matches.
  std::regex line(R"(\[\d\d_\d\d:\d\d:\d\d\]: thread (\d) line \d+ ([a-d])\2{199}\n)");
  size_t count = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) ++count;
  EXPECT_EQ(count, 200u);
}

}  // namespace
