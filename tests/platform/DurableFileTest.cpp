// Placing a file: readers see the old file or the whole new one, and a failed placement changes
// nothing and leaves no temporary file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/durable_file.h"
#include "platform/files.h"
#include "support/ScratchDir.h"

namespace {

// The names in the scratch folder, so that a temporary file left behind shows.
std::vector<std::string> Names(const std::string& folder = ".") {
  std::vector<platform::DirEntry> entries;
  platform::ListDir(folder, &entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DurableFile, TheTargetIsReplacedInOneStep) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "list.ini", "old");
  // A second name of the old file: a rewrite in place would change it too, a rename does not.
  ASSERT_EQ(::link("list.ini", "kept.ini"), 0);

  platform::FilePlacement placement;
  ASSERT_TRUE(placement.Begin("list.ini"));
  ASSERT_GE(std::fputs("new content", placement.File()), 0);
  ASSERT_EQ(std::fflush(placement.File()), 0);
  EXPECT_EQ(qmtest::ReadFile(dir / "list.ini"), "old");  // nothing shows before the placement ends
  ASSERT_TRUE(placement.Finish());

  EXPECT_EQ(qmtest::ReadFile(dir / "list.ini"), "new content");
  EXPECT_EQ(qmtest::ReadFile(dir / "kept.ini"), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept.ini", "list.ini"}));

  // A new file and an empty one are placed alike.
  ASSERT_TRUE(platform::PlaceFile("fresh", "", 0));
  EXPECT_TRUE(qmtest::Exists(dir / "fresh"));
  EXPECT_EQ(qmtest::ReadFile(dir / "fresh"), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh", "kept.ini", "list.ini"}));
}

// Writes past this size fail with EFBIG (SIGXFSZ ignored) while the object lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int);
};

struct FailedPlacement {
  const char* name;
  std::function<void()> arrange;  // on the scratch folder holding "target" ("old")
  bool limitFileSize;
  int error;
};

TEST(DurableFile, AFailedPlacementLeavesTheTargetAsItWasAndNoTemporaryFile) {
  const std::string big(1 << 20, 'n');
  const FailedPlacement cases[] = {
      {"read-only target", [] { ASSERT_TRUE(platform::SetReadOnly("target", true)); }, false, EACCES},
      {"write fails part way", [] {}, true, EFBIG},
      {"target is a folder",
       [] {
         ASSERT_TRUE(platform::DeleteFile("target"));
         ASSERT_TRUE(platform::CreateDir("target"));
       },
       false, EISDIR},
  };
  for (const FailedPlacement& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::ScratchDir dir;
    qmtest::ChangeDir cd(dir.path());
    qmtest::WriteFile(dir / "target", "old");
    c.arrange();
    const bool folder = platform::IsDirectory("target");
    auto limit = c.limitFileSize ? std::make_unique<FileSizeLimit>(64 * 1024) : nullptr;
    errno = 0;
    EXPECT_FALSE(platform::PlaceFile("target", big.data(), big.size()));
    EXPECT_EQ(errno, c.error);
    limit.reset();
    if (!folder) {
      EXPECT_EQ(qmtest::ReadFile(dir / "target"), "old");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"target"});
  }

  // An abandoned placement (its owner gave up before finishing) changes nothing either.
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "target", "old");
  {
    platform::FilePlacement placement;
    ASSERT_TRUE(placement.Begin("target"));
    std::fputs("half", placement.File());
  }
  EXPECT_EQ(qmtest::ReadFile(dir / "target"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"target"});
}

TEST(DurableFile, AFinishedFileMovesIntoPlaceUnlessTheTargetIsReadOnly) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "staging/body", "downloaded");
  qmtest::WriteFile(dir / "target", "old");
  ASSERT_TRUE(platform::SetReadOnly("target", true));
  EXPECT_FALSE(platform::MoveFileIntoPlace("staging\\body", "target"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(qmtest::ReadFile(dir / "target"), "old");
  EXPECT_TRUE(qmtest::Exists(dir / "staging/body"));

  ASSERT_TRUE(platform::SetReadOnly("target", false));
  EXPECT_TRUE(platform::MoveFileIntoPlace("staging\\body", "target"));
  EXPECT_EQ(qmtest::ReadFile(dir / "target"), "downloaded");
  EXPECT_TRUE(Names("staging").empty());
}

}  // namespace
