#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/program_lookup.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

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
  auto foundIn = [&](const std::string& folder) {
    auto in = platform::FindProcessesByExeName("Gearhollow.exe", platform::SystemPath(folder));
    return std::find(in.begin(), in.end(), pid) != in.end();
  };
  // Below a folder: the folder itself, a parent, a link to it; not a sibling that shares a prefix.
  fs::create_directories(dir / "game2");
  fs::create_symlink(dir.path(), dir / "link");
  EXPECT_TRUE(foundIn(dir.path()));
  EXPECT_TRUE(foundIn(fs::path(dir.path()).parent_path().string()));
  EXPECT_TRUE(foundIn(dir / "link"));
  EXPECT_FALSE(foundIn(dir / "game2"));
  EXPECT_FALSE(foundIn(dir / "missing"));
  EXPECT_FALSE(platform::WaitProcess(pid, 0));
  EXPECT_TRUE(platform::TerminateProcess(pid));
  EXPECT_TRUE(platform::WaitProcess(pid, 5000));
  // Other tests may run a program of that name at the same time: only this one must be gone.
  found = platform::FindProcessesByExeName("Gearhollow.exe");
  EXPECT_EQ(std::find(found.begin(), found.end(), pid), found.end());
}

TEST(Process, RunHiddenCapturesOutputAndExitCode) {
  std::string out;
  int code = -1;
  ASSERT_TRUE(platform::RunHidden("sh -c \"echo hi; echo err 1>&2; exit 3\"", "", &out, &code));
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "hi\nerr\n");
}

TEST(Process, FindsAProgramBesideItselfFirstThenOnPath) {
  qmtest::ScratchDir dir;
  const std::string name = "qm-find-program-" + std::to_string(::getpid());
  const std::string own = platform::NativePath(platform::OwnExecutablePath());
  const std::string beside = own.substr(0, own.rfind('/')) + "/" + name;
  for (const char* folder : {"first", "second", "plain"}) qmtest::WriteFile(dir / folder + "/" + name, "#!/bin/sh\n");
  ASSERT_EQ(::chmod((dir / "first/" + name).c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "second/" + name).c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "plain/" + name).c_str(), 0644), 0);
  // The current directory holds the program too: an empty PATH entry must not find it there.
  qmtest::ChangeDir cd(dir / "first");
  const char* old = std::getenv("PATH");
  const std::string oldPath = old ? old : "";

  struct Case {
    std::vector<std::string> folders;  // PATH entries below the scratch folder; "" stays empty
    bool besideProgram;
    std::string found;
  } cases[] = {
      {{""}, false, ""},
      {{"", "nowhere"}, false, ""},
      {{"plain"}, false, ""},  // without the execute bit a PATH entry does not count
      {{"plain", "second", "first"}, false, dir / "second/" + name},
      {{"first", "second"}, false, dir / "first/" + name},
      {{"first"}, true, beside},  // beside the program comes first, execute bit or not
  };
  for (const Case& c : cases) {
    std::string path;
    for (size_t i = 0; i < c.folders.size(); ++i) {
      if (i) path += ":";
      if (!c.folders[i].empty()) path += dir / c.folders[i];
    }
    ::setenv("PATH", path.c_str(), 1);
    if (c.besideProgram) qmtest::WriteFile(beside, "#!/bin/sh\n");
    const std::string found = platform::NativePath(platform::FindProgram(name));
    if (c.besideProgram) std::remove(beside.c_str());
    EXPECT_EQ(found, c.found) << "PATH=" << path;
  }
  ::setenv("PATH", (dir / "first").c_str(), 1);
  EXPECT_EQ(platform::FindProgram("first/" + name), "");  // a name, not a path
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
