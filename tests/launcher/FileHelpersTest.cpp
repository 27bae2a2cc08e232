#include <gtest/gtest.h>

#include "common/base/FileHelpers.h"
#include "platform/files.h"
#include "support/ScratchDir.h"

namespace {

TEST(FileHelpers, MakeDirsAndMakeDirsForPath) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  EXPECT_TRUE(MakeDirs("a\\b\\c"));
  EXPECT_TRUE(platform::IsDirectory("a/b/c"));
  EXPECT_TRUE(MakeDirs("a\\b\\c"));
  EXPECT_FALSE(MakeDirs(std::string(261, 'x')));

  EXPECT_FALSE(MakeDirsForPath("x", false));
  EXPECT_TRUE(MakeDirsForPath("d/e/file.txt", true));
  EXPECT_TRUE(platform::IsDirectory("d\\e"));
  EXPECT_FALSE(platform::PathExists("d/e/file.txt"));
  EXPECT_TRUE(MakeDirsForPath("temp_d\\", false));
  EXPECT_TRUE(platform::IsDirectory("temp_d"));
  // A folder whose name ends in the two-byte character 0x955C.
  EXPECT_TRUE(MakeDirsForPath("f\\g\x95\x5C\\h.txt", true));
  EXPECT_TRUE(platform::IsDirectory("f\\g\x95\x5C"));

  qmtest::WriteFile(dir / "plain", "x");
  EXPECT_FALSE(MakeDirs("plain\\sub"));
}

TEST(FileHelpers, DeleteDirTreeStopsAtTheFirstFailure) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "t/a/b/f1", "1");
  qmtest::WriteFile(dir / "t/f2", "2");
  EXPECT_TRUE(DeleteDirTree("t"));
  EXPECT_FALSE(platform::PathExists("t"));
  EXPECT_FALSE(DeleteDirTree("t"));

  qmtest::WriteFile(dir / "r/locked", "1");
  platform::SetReadOnly("r\\locked", true);
  EXPECT_FALSE(DeleteDirTree("r"));
  EXPECT_TRUE(platform::PathExists("r\\locked"));
}

TEST(FileHelpers, CopyFileOverWriteWholeFileAndFileSizeOf) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "src", "source");
  qmtest::WriteFile(dir / "dst", "old");
  platform::SetReadOnly("dst", true);
  EXPECT_FALSE(CopyFileOver("missing", "dst"));
  EXPECT_TRUE(CopyFileOver("src", "dst"));
  EXPECT_EQ(qmtest::ReadFile(dir / "dst"), "source");

  EXPECT_FALSE(WriteWholeFile("absent", "x", 1));
  platform::SetReadOnly("dst", true);
  EXPECT_TRUE(WriteWholeFile("dst", "ab", 2));
  EXPECT_EQ(qmtest::ReadFile(dir / "dst"), "ab");

  EXPECT_EQ(FileSizeOf("dst"), 2);
  EXPECT_EQ(FileSizeOf(""), -1);
  EXPECT_EQ(FileSizeOf("absent"), -1);
  EXPECT_TRUE(FileExists("dst"));
  EXPECT_TRUE(FileExists("."));
  EXPECT_FALSE(FileExists("absent"));
}

}  // namespace
