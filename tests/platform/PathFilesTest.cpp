/*
 * Checks file operations against the native file system from inside a scratch folder that is made
 * current. These are read-only marks, copy and move with and without replacing, file sizes, folder
 * creation and listing, and free-space queries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/disk.h"
#include "platform/files.h"
#include "support/ScratchDir.h"

namespace {

TEST(Files, ReadOnlyFilesRefuseDeletionAndOverwriteUntilCleared) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "a", "old");
  qmtest::WriteFile(dir / "b", "new");
  ASSERT_TRUE(platform::SetReadOnly("a", true));
  EXPECT_FALSE(platform::DeleteFile("a"));
  // The read-only mark blocks both deletion and overwriting by copy, and the content stays "old".
  EXPECT_FALSE(platform::CopyFile("b", "a", false));
  EXPECT_EQ(qmtest::ReadFile(dir / "a"), "old");
  ASSERT_TRUE(platform::SetReadOnly("a", false));
  EXPECT_TRUE(platform::CopyFile("b", "a", false));
  EXPECT_EQ(qmtest::ReadFile(dir / "a"), "new");
  // With the last argument true the copy refuses a target that already exists.
  EXPECT_FALSE(platform::CopyFile("b", "a", true));
  EXPECT_TRUE(platform::DeleteFile("a"));
  EXPECT_FALSE(platform::PathExists("a"));
}

TEST(Files, CopyKeepsPermissionsAndMoveRespectsReplace) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  qmtest::WriteFile(dir / "tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod("tool", 0755), 0);
  ASSERT_TRUE(platform::CopyFile("tool", "copy", false));
  struct stat st;
  ASSERT_EQ(::stat("copy", &st), 0);
  // The copy keeps the execute bits of the source.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // Without the replace flag a move refuses an existing target; with it the move replaces that
  // target.
  EXPECT_FALSE(platform::MoveFile("tool", "copy", false));
  EXPECT_TRUE(platform::MoveFile("tool", "moved", false));
  EXPECT_TRUE(platform::MoveFile("moved", "copy", true));
  EXPECT_FALSE(platform::PathExists("moved"));
}

TEST(Files, SizesDirectoriesAndListing) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  // FileSize returns -1 both for a missing path and for a folder.
  EXPECT_EQ(platform::FileSize("missing"), -1);
  qmtest::WriteFile(dir / "sub/f.bin", std::string(1234, 'x'));
  EXPECT_EQ(platform::FileSize("sub\\f.bin"), 1234);
  EXPECT_EQ(platform::FileSize("sub"), -1);
  EXPECT_TRUE(platform::IsDirectory("sub"));
  EXPECT_FALSE(platform::CreateDir("sub"));
  // CreateDir fails on an existing folder, and it does not create missing parents.
  EXPECT_FALSE(platform::CreateDir("x\\y"));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDir(".", &entries));
  // The listing leaves out the "." and ".." entries, so only "sub" remains.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isDirectory);
  // RemoveDir refuses a folder that still holds a file.
  EXPECT_FALSE(platform::RemoveDir("sub"));
  EXPECT_FALSE(platform::ListDir("missing", &entries));
}

// The missing path is measured on the nearest existing parent, which is on the same file system,
// so both totals match.
TEST(Disk, FreeSpaceOfAPathThatDoesNotExistYetUsesItsParent) {
  qmtest::ScratchDir dir;
  platform::DiskSpace here, below;
  ASSERT_TRUE(platform::GetDiskSpace(dir.path(), &here));
  ASSERT_TRUE(platform::GetDiskSpace(dir / "not/yet/made", &below));
  EXPECT_GT(here.total, 0u);
  EXPECT_EQ(here.total, below.total);
  EXPECT_LE(here.availableToCaller, here.totalFree);
}

}  // namespace
