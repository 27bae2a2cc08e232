// Links in the places the system writes, changes or deletes: nothing is reached through them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/durable_file.h"
#include "platform/files.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

// lstat reports the link itself rather than its target. Only the permission and special bits are
// kept, and 0 means the path does not exist.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SymlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir / "outside/keep.txt", "outside file");
    WriteFile(dir / "outside/folder/inner.txt", "outside folder");
    // This leaves the outside file at mode 0440, which ExpectOutsideUntouched checks.
    fs::permissions(dir / "outside/keep.txt", fs::perms::owner_read | fs::perms::group_read);
  }
  // The outside folder exactly as SetUp made it.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "outside file");
    EXPECT_EQ(ModeOf(dir / "outside/keep.txt"), 0440u);
    EXPECT_EQ(ReadFile(dir / "outside/folder/inner.txt"), "outside folder");
  }
  // dir is declared before cd, so the scratch folder exists before it becomes current. The members
  // are destroyed in reverse, so the old directory is restored before the folder is removed.
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd{dir.path()};
};

TEST_F(SymlinkTest, DeleteTreeRemovesLinksNeverWhatTheyPointTo) {
  WriteFile(dir / "work/own.txt", "own");
  fs::create_symlink(dir / "outside/keep.txt", dir / "work/file-link");
  fs::create_symlink(dir / "outside/folder", dir / "work/folder-link");
  fs::create_symlink(dir / "outside/missing", dir / "work/dangling");
  // Links to a file, to a folder and to nothing are each removed as entries, and the trailing
  // backslash is accepted.
  EXPECT_TRUE(platform::DeleteTree("work\\"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "work")));
  ExpectOutsideUntouched();

  // The folder itself a link: only the link goes.
  fs::create_symlink(dir / "outside/folder", dir / "TempUpdata");
  EXPECT_TRUE(platform::DeleteTree("TempUpdata\\"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "TempUpdata")));
  ExpectOutsideUntouched();
}

TEST_F(SymlinkTest, AttributesAreNeverChangedThroughALink) {
  fs::create_symlink(dir / "outside/keep.txt", dir / "link");
  EXPECT_FALSE(platform::SetReadOnly("link", false));
  // Refusing to act through a link is reported as ELOOP.
  EXPECT_EQ(platform::LastError(), ELOOP);
  WriteFile(dir / "plain", "p");
  fs::permissions(dir / "plain", fs::perms::owner_all | fs::perms::group_all);
  // Copying permissions onto a link fails instead of changing the target's mode.
  EXPECT_FALSE(platform::CopyPermissions("plain", "link"));
  ExpectOutsideUntouched();
  // Copied permissions always leave the owner able to replace the file.
  EXPECT_TRUE(platform::CopyPermissions("outside/keep.txt", "plain"));
  // keep.txt is 0440, and its copied mode gains the owner write bit: 0640.
  EXPECT_EQ(ModeOf(dir / "plain"), 0640u);
  EXPECT_TRUE(platform::IsSymlink("link"));
  EXPECT_FALSE(platform::IsSymlink("outside/keep.txt"));
  // A plain file, even one its owner may not read, still changes.
  WriteFile(dir / "secret", "s");
  // The file has mode 0200; marking it read-only clears the only write bit, leaving 0.
  fs::permissions(dir / "secret", fs::perms::owner_write);
  EXPECT_TRUE(platform::SetReadOnly("secret", true));
  EXPECT_EQ(ModeOf(dir / "secret"), 0u);
}

TEST_F(SymlinkTest, APlacedFileReplacesALinkInsteadOfWritingThroughIt) {
  fs::create_symlink(dir / "outside/keep.txt", dir / "target.txt");
  fs::create_symlink(dir / "outside/folder", dir / "folder-target");
  const std::string content = "placed";
  // The link at the target is replaced by a regular file; the file it pointed to keeps its
  // content.
  ASSERT_TRUE(platform::PlaceFile("target.txt", content.data(), content.size()));
  EXPECT_FALSE(fs::is_symlink(dir / "target.txt"));
  EXPECT_EQ(ReadFile(dir / "target.txt"), "placed");
  // A link where the temporary file goes takes nothing either.
  fs::create_symlink(dir / "outside/keep.txt", dir / "other.txt.qmplace~");
  ASSERT_TRUE(platform::PlaceFile("other.txt", content.data(), content.size()));
  EXPECT_EQ(ReadFile(dir / "other.txt"), "placed");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "other.txt.qmplace~")));
  // A link to a folder at the target is replaced as well.
  ASSERT_TRUE(platform::PlaceFile("folder-target", content.data(), content.size()));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "folder-target")));
  // A finished download moved into place, and a copy, alike.
  fs::create_symlink(dir / "outside/keep.txt", dir / "moved.txt");
  WriteFile(dir / "staged", "staged");
  // A move and a copy both replace a link at the target instead of writing into what it points to.
  ASSERT_TRUE(platform::MoveFileIntoPlace("staged", "moved.txt"));
  EXPECT_EQ(ReadFile(dir / "moved.txt"), "staged");
  fs::create_symlink(dir / "outside/keep.txt", dir / "copied.txt");
  ASSERT_TRUE(platform::CopyFile("target.txt", "copied.txt", false));
  EXPECT_FALSE(fs::is_symlink(dir / "copied.txt"));
  ExpectOutsideUntouched();
}

TEST_F(SymlinkTest, FilesOpenedForWritingNeverWriteThroughALink) {
  fs::create_symlink(dir / "outside/keep.txt", dir / "staged");
  fs::create_symlink(dir / "outside/keep.txt", dir / "log");
  {
    // "wb" replaces the link with a new regular file.
    platform::FileHandle f = platform::OpenFile("staged", "wb");
    ASSERT_TRUE(f);
    std::fputs("new", f.get());
  }
  EXPECT_FALSE(fs::is_symlink(dir / "staged"));
  EXPECT_EQ(ReadFile(dir / "staged"), "new");
  // These modes keep the existing content, so they cannot replace the link; each refuses it with
  // ELOOP.
  for (const char* mode : {"a", "ab+", "r+b"}) {
    EXPECT_FALSE(platform::OpenFile("log", mode)) << mode;
    EXPECT_EQ(platform::LastError(), ELOOP) << mode;
  }
  ExpectOutsideUntouched();
  // Reading follows links as before.
  EXPECT_TRUE(platform::OpenFile("log", "rb"));
}

TEST_F(SymlinkTest, ListDirTellsLinksApart) {
  WriteFile(dir / "list/file", "f");
  fs::create_directories(dir / "list/sub");
  fs::create_symlink(dir / "outside/folder", dir / "list/folder-link");
  fs::create_symlink(dir / "outside/keep.txt", dir / "list/file-link");
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDir("list", &entries));
  // The link to a folder reports isDirectory from its target and isLink from itself.
  std::map<std::string, std::pair<bool, bool>> seen;  // name -> folder, link
  for (const auto& e : entries) seen[e.name] = {e.isDirectory, e.isLink};
  EXPECT_EQ(seen["file"], std::make_pair(false, false));
  EXPECT_EQ(seen["sub"], std::make_pair(true, false));
  EXPECT_EQ(seen["folder-link"], std::make_pair(true, true));
  EXPECT_EQ(seen["file-link"], std::make_pair(false, true));
}

}  // namespace
