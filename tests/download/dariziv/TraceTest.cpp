// The trace lines of the segmented downloader as a listener receives them, and the titled
// channel underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "DariZivTestSupport.h"
#include "download/dariziv/Trace.h"
#include "platform/trace_channel.h"

namespace qmtest {
namespace {

struct TraceLine {
  int segment;
  int level;
  std::string text;
};

// Checks the message layout and returns its line.
TraceLine Decode(const std::string& message) {
  TraceLine line{-1, -1, ""};
  EXPECT_GE(message.size(), 9u);
  if (message.size() < 9) return line;
  EXPECT_EQ(message[0], 1);
  EXPECT_EQ(message[3], 0);
  line.segment = message[1];
  line.level = message[2];
  line.text = std::string(message.c_str() + 4);
  EXPECT_EQ(message.size(), line.text.size() + 9);  // the announced length
  EXPECT_EQ(message.find_first_not_of('\0', 4 + line.text.size()), std::string::npos);
  return line;
}

// Receives lines until one has the given text (or a time-out), returning all of them.
std::vector<TraceLine> ReceiveUntil(platform::TitledListener& listener, const std::string& last) {
  std::vector<TraceLine> lines;
  std::string message;
  while (listener.Receive(&message, 5000)) {
    lines.push_back(Decode(message));
    if (lines.back().text == last) break;
  }
  return lines;
}

// True when expected appears in lines in this order (other test programs may trace in between).
bool InOrder(const std::vector<TraceLine>& lines, const std::vector<std::pair<int, std::string>>& expected) {
  size_t next = 0;
  for (const auto& line : lines) {
    if (next < expected.size() && line.level == expected[next].first &&
        line.text.compare(0, expected[next].second.size(), expected[next].second) == 0) {
      ++next;
    }
  }
  return next == expected.size();
}

using DariZivTraceTest = DownloadTest;

// The one test that listens under the downloader's title, so that parallel tests never compete
// for it.
TEST_F(DariZivTraceTest, ListenerReceivesTheLinesOfASuccessAndOfAFailure) {
  platform::TitledListener listener(DARIZIV::kTraceTitle);
  ASSERT_TRUE(listener.ok());

  server.SetFile("/a.bin", Body(9000));
  CAutoDownload_DariZiv downloader;
  ASSERT_EQ(Download(downloader, server.Url("/a.bin"), "a.bin"), DOWNLOAD_STATE_SUCCESS);
  auto lines = ReceiveUntil(listener, "OnAntWorkOver[0] [0,0)");
  EXPECT_TRUE(InOrder(lines, {{0, "After ::InternetOpen"},
                              {0, "After ::InternetConnect"},
                              {0, "After ::HttpOpenRequest"},
                              {0, "After ::HttpQueryInfo(HTTP_QUERY_STATUS_CODE)"},
                              {0, "BeginTickCount: "},
                              {1, "Ant Over:0"},
                              {1, "OnAntWorkOver[0] [0,0)"}}));
  for (const auto& line : lines) EXPECT_EQ(line.segment, 0);

  downloader.Reset();
  ASSERT_EQ(Download(downloader, server.Url("/missing.bin"), "missing.bin"), DOWNLOAD_STATE_FAILED);
  lines = ReceiveUntil(listener, "OnAntWorkFailed[0] [0,0)");
  EXPECT_TRUE(InOrder(lines, {{0, "After ::InternetOpen"},
                              {0, "After ::HttpOpenRequest"},
                              {0, "127.0.0.1"},  // the failed segment's last message: its address
                              {1, "OnAntWorkFailed[0] [0,0)"}}));

  // A long text is cut to 2047 bytes.
  DARIZIV::Trace(0, DARIZIV::kTraceError, "%s", std::string(3000, 'x').c_str());
  std::string message;
  while (listener.Receive(&message, 5000)) {
    TraceLine line = Decode(message);
    if (line.text.size() >= 2000) {
      EXPECT_EQ(line.text, std::string(2047, 'x'));
      EXPECT_EQ(line.level, 1);
      break;
    }
  }
}

TEST(TitledChannelTest, MessagesReachTheOneListenerOrAreDropped) {
  std::string title = "qm-test-channel-" + std::to_string(getpid());
  EXPECT_FALSE(platform::SendToTitledListener(title, "lost", 4));  // nobody listens
  {
    platform::TitledListener listener(title);
    ASSERT_TRUE(listener.ok());
    platform::TitledListener second(title);
    EXPECT_FALSE(second.ok());  // the title is taken
    EXPECT_TRUE(platform::SendToTitledListener(title, "one\0two", 7));
    std::string message;
    ASSERT_TRUE(listener.Receive(&message, 1000));
    EXPECT_EQ(message, std::string("one\0two", 7));
    EXPECT_FALSE(listener.Receive(&message, 10));
  }
  EXPECT_FALSE(platform::SendToTitledListener(title, "lost", 4));
}

}  // namespace
}  // namespace qmtest
