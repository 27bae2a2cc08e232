#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/process.h"
#include "support/ScratchDir.h"

namespace {

TEST(Process, SplitsCommandLinesLikeTheSystemParser) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"VIVadaru.vuv -runbin -repaire", {"VIVadaru.vuv", "-runbin", "-repaire"}},
      {"  \"C:\\Program Files\\g.exe\"  -x ", {"C:\\Program Files\\g.exe", "-x"}},
      {"a\\\\\"b c\" d", {"a\\b c", "d"}},
      {"a\\\"b", {"a\"b"}},
      {"..\\client\\Gearhollow.exe", {"..\\client\\Gearhollow.exe"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, StartsALocalProgramWithoutExecuteBitInItsWorkingDirectory) {
  qmtest::ScratchDir dir;
  // A script without execute permission, as a zip package would leave it.
  qmtest::WriteFile(dir / "prog.sh", "#!/bin/sh\npwd > out.txt\necho \"$@\" >> out.txt\n");
  ASSERT_EQ(::chmod((dir / "prog.sh").c_str(), 0644), 0);
  platform::ProcessId pid = 0;
  ASSERT_TRUE(platform::StartProcess("prog.sh \"one two\" three", dir.path(), &pid));
  int code = -1;
  ASSERT_TRUE(platform::WaitProcess(pid, 5000, &code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(qmtest::ReadFile(dir / "out.txt"), dir.path() + "\none two three\n");
  EXPECT_FALSE(platform::StartProcess("no-such-program-here", dir.path()));
}

TEST(Process, FindsByExecutableNameAndTerminates) {
  qmtest::ScratchDir dir;
  // A copy of sleep under the game's name.
  ASSERT_EQ(std::system(("cp /bin/sleep '" + dir.path() + "/Gearhollow.exe'").c_str()), 0);
  platform::ProcessId pid = 0;
  ASSERT_TRUE(platform::StartProcess("Gearhollow.exe 30", dir.path(), &pid));
  auto found = platform::FindProcessesByExeName("Gearhollow.exe");
  EXPECT_NE(std::find(found.begin(), found.end(), pid), found.end());
  EXPECT_TRUE(platform::FindProcessesByExeName("gearhollow.exe").empty());
  EXPECT_FALSE(platform::WaitProcess(pid, 0));
  EXPECT_TRUE(platform::TerminateProcess(pid));
  EXPECT_TRUE(platform::WaitProcess(pid, 5000));
  EXPECT_TRUE(platform::FindProcessesByExeName("Gearhollow.exe").empty());
}

TEST(Process, RunHiddenCapturesOutputAndExitCode) {
  std::string out;
  int code = -1;
  ASSERT_TRUE(platform::RunHidden("sh -c \"echo hi; echo err 1>&2; exit 3\"", "", &out, &code));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "hi\nerr\n");
}

}  // namespace
