// The progress line: what one line says, and how often it is written into a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/console/JsonLine.h"
#include "tools/console/ProgressLine.h"

namespace {

// Format gets a state (fraction, bytes done, bytes total, action, position), a speed and the
// seconds left. Traced: 0.42 shows " 42%", 3 << 20 of 10 << 20 shows "3.0/10.0 MiB", 2 << 20 shows
// "2.0 MiB/s", and 9 shows "0:09 left". A fraction of 1.5 shows "100%". A negative speed or time
// drops that part, and 3725 seconds shows "1:02:05".
TEST(ProgressLine, SaysPercentBytesSpeedAndTimeLeft) {
  struct Case {
    console::ProgressState state;
    double speed, left;
    const char* text;
  } cases[] = {
      {{0.42, 3 << 20, 10 << 20, "downloading", "package 3/5"},
       2 << 20,
       9,
       " 42%  downloading package 3/5  3.0/10.0 MiB  2.0 MiB/s  0:09 left"},
      {{1.5, 0, 0, "installing", ""}, -1, -1, "100%  installing"},
      {{0.05, 0, 0, "checking", "file 17/50"}, -1, 3725, "  5%  checking file 17/50  1:02:05 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(console::ProgressLine::Format(c.state, c.speed, c.left), c.text);
}

// The clock is a lambda reading now by reference, so the test sets the time. 101 updates, 100 time
// units apart, must give 11 newline-ended lines (0%, 10%, ... 100%) and no carriage return.
TEST(ProgressLine, WritesAPlainLineEachTenthIntoAFile) {
  FILE* file = std::tmpfile();
  uint64_t now = 0;
  console::ProgressLine line(file, false, 80, [&] { return now; });
  for (int percent = 0; percent <= 100; ++percent) {
    now += 100;
    line.Update({percent / 100.0, percent, 100, "downloading", ""});
  }
  std::rewind(file);
  int lines = 0;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    lines += c == '\n';
    EXPECT_NE(c, '\r');
  }
  std::fclose(file);
  EXPECT_EQ(lines, 11);
}

TEST(JsonLine, EscapesTextAsJson) {
  EXPECT_EQ(console::JsonLine("note").Add("text", "a \"b\"\\\n\x01").Add("n", 3).Add("ok", true).Text(),
            "{\"event\":\"note\",\"text\":\"a \\\"b\\\"\\\\\\n\\u0001\",\"n\":3,\"ok\":true}");
}

}  // namespace
