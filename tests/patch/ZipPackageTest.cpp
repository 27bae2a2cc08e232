#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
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

namespace {

// A zip archive written byte by byte (stored entries), for what the usual writers will not make:
// duplicate names, wrong CRCs, chosen flags, extra fields and attributes.
struct RawEntry {
  std::string name;  // the bytes as stored
  std::string data;
  uint16_t flags = 0;     // general purpose bits; 0x0800 marks a UTF-8 name
  std::string extra;      // extra fields, as stored in both headers
  uint8_t system = 0;     // host of "version made by": 0 DOS, 3 Unix
  uint32_t external = 0;  // external attributes
  bool wrongCrc = false;  // the headers give a CRC the data does not have
};

RawEntry Raw(std::string name, std::string data, uint16_t flags = 0, std::string extra = "", uint8_t system = 0,
             uint32_t external = 0, bool wrongCrc = false) {
  RawEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.flags = flags;
  e.extra = std::move(extra);
  e.system = system;
  e.external = external;
  e.wrongCrc = wrongCrc;
  return e;
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string RawZip(const std::vector<RawEntry>& entries) {
  std::string body, central;
  for (const RawEntry& e : entries) {
    const uint32_t crc = Crc32(e.data) ^ (e.wrongCrc ? 0x5A5A5A5Au : 0u);
    const uint32_t offset = static_cast<uint32_t>(body.size());
    auto common = [&](std::string* out) {
      Put(out, 20, 2);  // version needed
      Put(out, e.flags, 2);
      Put(out, 0, 2);     // stored
      Put(out, 0, 2);     // time
      Put(out, 0x21, 2);  // date: 1980-01-01
      Put(out, crc, 4);
      Put(out, static_cast<uint32_t>(e.data.size()), 4);
      Put(out, static_cast<uint32_t>(e.data.size()), 4);
      Put(out, static_cast<uint32_t>(e.name.size()), 2);
      Put(out, static_cast<uint32_t>(e.extra.size()), 2);
    };
    Put(&body, 0x04034b50, 4);
    common(&body);
    body += e.name + e.extra + e.data;
    Put(&central, 0x02014b50, 4);
    Put(&central, (static_cast<uint32_t>(e.system) << 8) | 20, 2);
    common(&central);
    Put(&central, 0, 2);  // comment
    Put(&central, 0, 2);  // disk
    Put(&central, 0, 2);  // internal attributes
    Put(&central, e.external, 4);
    Put(&central, offset, 4);
    central += e.name + e.extra;
  }
  std::string zip = body + central;
  Put(&zip, 0x06054b50, 4);
  Put(&zip, 0, 4);
  Put(&zip, static_cast<uint32_t>(entries.size()), 2);
  Put(&zip, static_cast<uint32_t>(entries.size()), 2);
  Put(&zip, static_cast<uint32_t>(central.size()), 4);
  Put(&zip, static_cast<uint32_t>(body.size()), 4);
  Put(&zip, 0, 2);
  return zip;
}

// Info-ZIP's Unicode Path extra field: the UTF-8 name for the stored name it names by CRC.
std::string UnicodePathField(const std::string& storedName, const std::string& utf8Name) {
  std::string field;
  Put(&field, 0x7075, 2);
  Put(&field, static_cast<uint32_t>(5 + utf8Name.size()), 2);
  field.push_back(1);
  Put(&field, Crc32(storedName), 4);
  return field + utf8Name;
}

std::string Gbk(const std::string& utf8) {
  return platform::Utf8ToCp936(utf8);
}

}  // namespace

// Names as the zip format defines them: UTF-8 when bit 11 is set or the Unicode Path field is
// present, code page 936 otherwise. Case-differing names are different files.
TEST_F(ZipPackageTest, EntryNamesFollowTheFormatAndEachEntryKeepsItsOwnBytes) {
  const std::string utf8Name = "脚本/脚本_0008.lua";
  qmtest::WriteFile(
      dir / "pkg.zip",
      RawZip({
          Raw(utf8Name, "flagged utf-8", 0x0800),
          Raw("~unicode~.lua", "named by the extra field", 0, UnicodePathField("~unicode~.lua", "铁原.lua")),
          Raw(Gbk("资源/中文名.txt"), "code page 936"),
          Raw("client/CaseTest.txt", "upper"),
          Raw("client/casetest.txt", "lower"),
          Raw("client/CASETEST.TXT", ""),
      }));
  ASSERT_TRUE(UnComPress("pkg.zip", "out"));
  EXPECT_EQ(ReadFile("out/脚本/脚本_0008.lua"), "flagged utf-8");
  EXPECT_EQ(ReadFile("out/铁原.lua"), "named by the extra field");
  EXPECT_FALSE(fs::exists("out/~unicode~.lua"));
  EXPECT_EQ(ReadFile("out/资源/中文名.txt"), "code page 936");
  EXPECT_EQ(ReadFile("out/client/CaseTest.txt"), "upper");
  EXPECT_EQ(ReadFile("out/client/casetest.txt"), "lower");
  EXPECT_TRUE(fs::is_regular_file("out/client/CASETEST.TXT"));
  EXPECT_EQ(CountFiles("out"), 9u);  // six files and the folders 脚本, 资源 and client
}

// Packages refused as a whole write nothing; an entry whose CRC-32 differs fails while unpacking,
// before it is placed.
TEST_F(ZipPackageTest, RefusedPackagesWriteNothing) {
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
    const char* logLine;
  };
  const std::vector<Case> cases = {
      {"duplicate name",
       {Raw("a.txt", "first"), Raw("b.txt", "b"), Raw("a.txt", "second")},
       "entry name appears twice"},
      {"duplicate through separators",
       {Raw("d/a.txt", "first"), Raw("d\\a.txt", "second")},
       "entry name appears twice"},
      {"UTF-8 name without a code page 936 form",
       {Raw("ok.txt", "ok"), Raw("😀.txt", "emoji", 0x0800)},
       "entry name cannot be represented"},
      {"code page 936 name that is not code page 936",
       {Raw("ok.txt", "ok"), Raw("bad\x81\x20.txt", "x")},
       "entry name cannot be represented"},
      {"link entry",
       {Raw("ok.txt", "ok"), Raw("link", "/etc/passwd", 0, "", 3, 0120777u << 16)},
       "entry is a symbolic link"},
      {"CRC that does not match the data",
       {Raw("crc.txt", "data whose CRC was changed", 0, "", 0, 0, true)},
       "entry CRC does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qmtest::WriteFile(dir / "pkg.zip", RawZip(c.entries));
    EXPECT_FALSE(UnComPress("pkg.zip", "out"));
    size_t written = 0;
    if (fs::exists("out")) {
      for (const auto& e : fs::recursive_directory_iterator("out")) written += e.is_directory() ? 0 : 1;
    }
    EXPECT_EQ(written, 0u);  // a failed entry leaves no file and no temporary file either
    EXPECT_NE(ReadFile("Launch.log").find(c.logLine), std::string::npos) << ReadFile("Launch.log");
    fs::remove("Launch.log");
    fs::remove_all("out");
  }
}

// A file keeps the permission bits of the entry's Unix attributes; the owner may always write it.
TEST_F(ZipPackageTest, FilesKeepTheModeOfTheirUnixAttributes) {
  const auto kUnix = static_cast<uint8_t>(3);
  qmtest::WriteFile(dir / "pkg.zip", RawZip({
                                         Raw("client/Gearhollow.exe", "MZ program", 0, "", kUnix, 0100755u << 16),
                                         Raw("client/readonly.txt", "r", 0, "", kUnix, 0100444u << 16),
                                         Raw("client/private.txt", "p", 0, "", kUnix, 0100600u << 16),
                                         Raw("client/setuid", "s", 0, "", kUnix, 0104755u << 16),
                                         Raw("client/dos.txt", "d", 0, "", 0, 0x20),
                                     }));
  ::umask(022);
  ASSERT_TRUE(UnComPress("pkg.zip", "out"));
  auto mode = [](const char* path) { return static_cast<unsigned>(fs::status(path).permissions()) & 07777; };
  EXPECT_EQ(mode("out/client/Gearhollow.exe"), 0755u);
  EXPECT_EQ(mode("out/client/readonly.txt"), 0644u);
  EXPECT_EQ(mode("out/client/private.txt"), 0600u);
  EXPECT_EQ(mode("out/client/setuid"), 0755u);  // never set-user-id
  EXPECT_EQ(mode("out/client/dos.txt"), 0644u);
}
