#include <gtest/gtest.h>

#include <filesystem>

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

namespace {

// Links where the helpers write: the launcher folder's own folders are never followed, a folder
// link the player placed in the game root is; a file that is a link is replaced, never written
// through, and its target's attributes stay as they were.
TEST(FileHelpers, LinksAreReplacedOrFollowedAsDocumented) {
  namespace fs = std::filesystem;
  qmtest::ScratchDir dir;
  qmtest::WriteFile(dir / "outside/keep.txt", "outside");
  fs::permissions(dir / "outside/keep.txt", fs::perms::owner_read);
  fs::create_directories(dir / "outside/disk2");
  fs::create_directories(dir / "game/Launcher");
  qmtest::ChangeDir cd(dir / "game/Launcher");

  // A working folder found as a link is removed and made anew, also as a parent.
  fs::create_symlink(dir / "outside", dir / "game/Launcher/temp_game");
  ASSERT_TRUE(MakeDirsForPath("temp_game\\game\\file.txt", true));
  EXPECT_FALSE(fs::is_symlink(dir / "game/Launcher/temp_game"));
  EXPECT_TRUE(fs::is_directory(dir / "game/Launcher/temp_game/game"));
  EXPECT_FALSE(fs::exists(dir / "outside/game"));

  // A folder link in the game root (data moved to another disk) is followed.
  fs::create_symlink(dir / "outside/disk2", dir / "game/client");
  ASSERT_TRUE(MakeDirsForPath("..\\client\\data\\file.txt", true));
  EXPECT_TRUE(fs::is_symlink(dir / "game/client"));
  EXPECT_TRUE(fs::is_directory(dir / "outside/disk2/data"));

  // A file that is a link: counted as missing, replaced by the copy, never made writable.
  fs::create_symlink(dir / "outside/keep.txt", dir / "game/GameInfo.ini");
  qmtest::WriteFile(dir / "game/Launcher/new.ini", "new list");
  EXPECT_EQ(FileSizeOf("..\\GameInfo.ini"), -1);
  EXPECT_TRUE(CopyFileOver("new.ini", "..\\GameInfo.ini"));
  EXPECT_FALSE(fs::is_symlink(dir / "game/GameInfo.ini"));
  EXPECT_EQ(qmtest::ReadFile(dir / "game/GameInfo.ini"), "new list");
  fs::create_symlink(dir / "outside/keep.txt", dir / "game/Launcher/description.ini");
  EXPECT_TRUE(WriteWholeFile("description.ini", "plain", 5));
  EXPECT_EQ(qmtest::ReadFile(dir / "game/Launcher/description.ini"), "plain");
  EXPECT_EQ(qmtest::ReadFile(dir / "outside/keep.txt"), "outside");
  EXPECT_EQ(fs::status(dir / "outside/keep.txt").permissions() & fs::perms::all, fs::perms::owner_read);
}

}  // namespace
