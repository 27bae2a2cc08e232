#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "patch/ZipPackage.h"
#include "patch/ZipPackageWriter.h"
#include "platform/codepage.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;
using qmtest::ReadFile;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // name (code page 936), bytes

void MakeZip(const std::string& path, const Entries& entries, bool deflate = true) {
  ZipPackageWriter writer;
  ASSERT_TRUE(writer.Open(path)) << writer.Error();
  for (const auto& [name, bytes] : entries) {
    if (!name.empty() && name.back() == '/') {
      ASSERT_TRUE(writer.AddFolder(name)) << writer.Error();
    } else {
      ASSERT_TRUE(writer.AddBytes(name, bytes, deflate)) << writer.Error();
    }
  }
  ASSERT_TRUE(writer.Close()) << writer.Error();
}

size_t CountFiles(const std::string& folder) {
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) ++n;
  return n;
}

class ZipPackageTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd{dir.path()};
};

}  // namespace

TEST_F(ZipPackageTest, WritesNestedChineseEmptyAndLargeEntries) {
  std::string big(12 * 1000 * 1000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string chinese = platform::Utf8ToCp936("资源/中文名.txt");
  MakeZip("pkg.zip", {{"top.txt", "top"},
                      {"data/", ""},
                      {"data/sub/deep.bin", "deep"},
                      {chinese, "汉字"},
                      {"empty.txt", ""},
                      {"big.bin", big}});
  ASSERT_TRUE(UnComPress("pkg.zip", "out\\dest"));
  EXPECT_EQ(ReadFile("out/dest/top.txt"), "top");
  EXPECT_EQ(ReadFile("out/dest/data/sub/deep.bin"), "deep");
  EXPECT_EQ(ReadFile("out/dest/资源/中文名.txt"), "汉字");
  // An empty file entry is a file of its own: a patch that adds an empty file needs it.
  ASSERT_TRUE(fs::is_regular_file("out/dest/empty.txt"));
  EXPECT_EQ(fs::file_size("out/dest/empty.txt"), 0u);
  EXPECT_EQ(ReadFile("out/dest/big.bin"), big);
}

TEST_F(ZipPackageTest, StoredEntriesAndOverwrite) {
  MakeZip("pkg.zip", {{"a.txt", "new contents"}}, /*deflate=*/false);
  qmtest::WriteFile(dir / "out/a.txt", "old contents that are longer");
  ASSERT_TRUE(UnComPress("pkg.zip", "out"));
  EXPECT_EQ(ReadFile("out/a.txt"), "new contents");
}

TEST_F(ZipPackageTest, RefusesEntriesLeavingTheDestination) {
  for (const char* hostile :
       {"../escaped.txt", "sub/../../escaped.txt", "/tmp/escaped.txt", "C:\\escaped.txt", "..\\escaped.txt"}) {
    SCOPED_TRACE(hostile);
    // The hostile entry comes last: nothing of the package may be written.
    MakeZip("pkg.zip", {{"good.txt", "good"}, {hostile, "evil"}});
    fs::create_directories("box/dest");
    EXPECT_FALSE(UnComPress("pkg.zip", "box\\dest"));
    EXPECT_EQ(CountFiles("box"), 1u);  // only the destination folder itself
    EXPECT_FALSE(fs::exists("escaped.txt"));
    EXPECT_FALSE(fs::exists("box/escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    EXPECT_NE(ReadFile("Launch.log").find("Unzip Error, entry outside the folder"), std::string::npos);
    fs::remove_all("box");
  }
}

TEST_F(ZipPackageTest, UnreadableArchivesFail) {
  std::string good;
  {
    std::string noise(200000, '\0');
    uint32_t x = 2463534242u;
    for (char& c : noise) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      c = static_cast<char>('a' + (x & 15));  // deflates to about half
    }
    MakeZip("good.zip", {{"a.bin", noise}});
    good = ReadFile("good.zip");
  }
  qmtest::WriteFile(dir / "garbage.zip", "this is not a zip archive at all");
  qmtest::WriteFile(dir / "truncated.zip", good.substr(0, good.size() / 2));
  std::string damaged = good;
  // Damage the deflated data of the only entry; its headers stay intact.
  ASSERT_GT(good.size(), 5000u);
  for (size_t i = 100; i < 5000; ++i) damaged[i] = static_cast<char>(0xA5 ^ i);
  qmtest::WriteFile(dir / "damaged.zip", damaged);
  for (const char* archive : {"garbage.zip", "truncated.zip", "damaged.zip", "missing.zip"}) {
    EXPECT_FALSE(UnComPress(archive, "out")) << archive;
  }
  EXPECT_FALSE(UnComPress("", "out"));
  EXPECT_FALSE(UnComPress("good.zip", ""));
}
