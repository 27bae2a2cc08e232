// Patch descriptions, install package lists and the game information file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/InfoCrypt.h"
#include "patch/RuntimeText.h"
#include "patch/RvPatchInfo.h"
#include "patch/RvVersionRepairInfo.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/profile_snapshot.h"
#include "support/ScratchDir.h"

namespace {

// The key comes from MakeInfoKey, so this helper produces what the readers under test expect. If
// enciphering fails, EXPECT_TRUE marks the test failed, but the helper still returns the partial
// result.
std::string Enciphered(const std::string& body) {
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string file;
  EXPECT_TRUE(EncipherInfoText(key, body, &file));
  return file;
}

// SplitTokens drops empty tokens but keeps blanks inside a token. Atoi reads leading blanks, an
// optional sign and leading digits, gives 0 when there are no digits, and clamps to the int range.
TEST(RuntimeText, TokensAndAtoi) {
  using runtime_text::SplitTokens;
  EXPECT_EQ(SplitTokens(",,a,,b c,", ','), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(SplitTokens("", ','), std::vector<std::string>{});
  EXPECT_EQ(SplitTokens(",,,", ','), std::vector<std::string>{});
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12abc", 12},
               {"  -5", -5},
               {"+7", 7},
               {"abc", 0},
               {"", 0},
               {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(runtime_text::Atoi(c.text), c.value) << c.text;
}

// The snapshot must answer as the platform's profile functions do on the same file.
TEST(ProfileSnapshot, AnswersLikeTheProfileFunctions) {
  // The file mixes a key before any section, padded and quoted values, a commented-out key, case
  // variants, a key in another section, a padded section name, a 600-byte value, an unterminated
  // header and an empty key. The expected answers are whatever the platform functions give, not
  // values fixed here.
  qmtest::ScratchDir dir;
  const std::string path = dir / "p.ini";
  qmtest::WriteFile(path,
                    "orphan=before any section\r\n"
                    "[PatchVersion]\r\n"
                    "  VersionOld =  1.0.1  \r\n"
                    "VersionNew=\"1.0.2\"\r\n"
                    "; Quoted='no'\r\n"
                    "[packages]\r\n"
                    "PackageNum=2x\r\n"
                    "Package0=a.zip,1\r\n"
                    "package0=second wins not\r\n"
                    "[Other]\r\n"
                    "Package1=in other\r\n"
                    "[ Packages ]\r\n"
                    "Package1='b.zip'\r\n"
                    "long=" +
                        std::string(600, 'L') +
                        "\r\n"
                        "[broken\r\n"
                        "=empty key\r\n"
                        "neg=-12\r\n");
  platform::ProfileSnapshot snapshot;
  ASSERT_TRUE(snapshot.Load(path));
  const std::pair<const char*, const char*> queries[] = {
      {"PatchVersion", "VersionOld"},
      {"patchversion", "VERSIONNEW"},
      {"PatchVersion", "; Quoted"},
      {"Packages", "PackageNum"},
      {"Packages", "Package0"},
      {"Packages", "Package1"},
      {"Packages", "long"},
      {"Packages", "neg"},
      {"Packages", ""},
      {" Packages ", " Package0 "},
      {"", "orphan"},
      {"Missing", "x"},
      {"Packages", "[broken"},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(std::string(q.first) + "/" + q.second);
    // Both calls use the same 520-byte buffer size, so a truncated long value must match as well.
    EXPECT_EQ(snapshot.GetString(q.first, q.second, "dflt", 520),
              platform::GetProfileString(q.first, q.second, "dflt", path, 520));
    EXPECT_EQ(snapshot.GetInt(q.first, q.second, -3), platform::GetProfileInt(q.first, q.second, -3, path));
  }
  // Truncated to 519 characters, one less than the 520-byte buffer.
  EXPECT_EQ(snapshot.GetString("Packages", "long", "", 520).size(), 519u);
  // The section is found without regard to case, and the highest index among keys Package<n> is 1.
  // A missing section gives -1.
  EXPECT_EQ(snapshot.HighestIndexedKey("packages", "Package"), 1);
  EXPECT_EQ(snapshot.HighestIndexedKey("Missing", "Package"), -1);
}

class RvPatchInfoTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cwd{dir.path()};
  std::string path = dir / "patch.ini";
};

// InputPatchInfoFile deciphers the file in place before parsing, so afterwards the file on disk
// holds the plain body.
TEST_F(RvPatchInfoTest, ReadsAnEncipheredDescriptionInPlace) {
  const std::string body =
      "[PatchVersion]\r\nVersionOld=1.0.1\r\nVersionNew=1.0.2\r\n"
      "[Packages]\r\nPackageNum=2\r\n"
      "Package0=p0.zip,2,1234,0123456789ABCDEF0123456789ABCDEF\r\n"
      "Package1=p1.zip,1,99\r\n"  // three fields: the MD5 stays empty
      "[Package0]\r\n"
      "File0=data\\a.pak,2,7,AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA,BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB\r\n"
      "File1=data\\b.pak,2,,CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC,DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\r\n"
      "[Package1]\r\nFile0=old.dll,3\r\n";
  qmtest::WriteFile(path, Enciphered(body));
  RvPatchInfo info;
  EXPECT_EQ(info.InputPatchInfoFile(path), 0);
  EXPECT_EQ(qmtest::ReadFile(path), body);  // deciphered where it lies
  EXPECT_EQ(info.GetVersionOld(), "1.0.1");
  EXPECT_EQ(info.GetVersionNew(), "1.0.2");
  // A package line holds name, file count, size and MD5. A file line holds path, kind, number,
  // check MD5 and source MD5.
  std::vector<PatchPackageInfo> packages = info.GetPackages();
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0].m_strName, "p0.zip");
  EXPECT_EQ(packages[0].m_nFileCount, 2);
  EXPECT_EQ(packages[0].m_nSize, 1234);
  EXPECT_EQ(packages[0].m_strMd5, "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(packages[1].m_strMd5, "");
  ASSERT_EQ(packages[0].m_files.size(), 2u);
  const PatchFileInfo& a = packages[0].m_files[0];
  EXPECT_EQ(a.m_strPath, "data\\a.pak");
  EXPECT_EQ(a.m_nKind, 2);
  EXPECT_EQ(a.m_nNumber, 7);
  EXPECT_EQ(a.m_md5Check, std::string(32, 'A'));
  EXPECT_EQ(a.m_md5Source, std::string(32, 'B'));
  // An empty third field shifts the rest left.
  const PatchFileInfo& b = packages[0].m_files[1];
  // After the empty field drops out, "CCC…" lands in the number slot, where Atoi gives 0. "DDD…"
  // moves into the check slot, and nothing is left for the source slot.
  EXPECT_EQ(b.m_nNumber, 0);
  EXPECT_EQ(b.m_md5Check, std::string(32, 'D'));
  EXPECT_EQ(b.m_md5Source, "");
  ASSERT_EQ(packages[1].m_files.size(), 1u);
  EXPECT_EQ(packages[1].m_files[0].m_nKind, 3);
  EXPECT_EQ(packages[1].m_files[0].m_md5Check, "");

  // InputPackageInfoFile reads only the package list, so each package's file records stay empty.
  RvPatchInfo list;
  EXPECT_EQ(list.InputPackageInfoFile(path), 0);  // plain now
  ASSERT_EQ(list.GetPackages().size(), 2u);
  EXPECT_TRUE(list.GetPackages()[0].m_files.empty());
}

TEST_F(RvPatchInfoTest, EmptyPathAndUndecipherableFile) {
  RvPatchInfo info;
  // Only an empty path gives -1. A missing file below still returns 0 and simply reads nothing.
  EXPECT_EQ(info.InputPatchInfoFile(""), -1);
  EXPECT_EQ(info.InputPackageInfoFile(""), -1);
  EXPECT_EQ(info.InputPatchInfoFile(dir / "missing.ini"), 0);
  std::string bad = Enciphered("[PatchVersion]\nVersionOld=1\n[Packages]\nPackageNum=1\nPackage0=x.zip,0\n");
  bad[100] ^= 1;  // the body no longer matches its check text
  qmtest::WriteFile(path, bad);
  // The damaged check is not reported through the return value. The description just reads as
  // empty.
  EXPECT_EQ(info.InputPatchInfoFile(path), 0);
  EXPECT_EQ(info.GetVersionOld(), "");
  EXPECT_TRUE(info.GetPackages().empty());
}

// The huge count is bounded by the keys that actually exist and is logged. Inside a package, the
// file count of 3 still yields three records even though File1 is missing.
TEST_F(RvPatchInfoTest, MissingKeysAndDamagedCounts) {
  qmtest::WriteFile(path,
                    "[Packages]\nPackageNum=2000000000\nPackage0=p.zip,3\n"
                    "[Package0]\nFile0=a,1\nFile2=c,1\n");
  RvPatchInfo info;
  EXPECT_EQ(info.InputPatchInfoFile(path), 0);
  std::vector<PatchPackageInfo> packages = info.GetPackages();
  ASSERT_EQ(packages.size(), 1u);  // not two billion empty packages
  ASSERT_EQ(packages[0].m_files.size(), 3u);
  EXPECT_EQ(packages[0].m_files[1].m_strPath, "");  // a missing key inside the count: an empty record
  EXPECT_EQ(packages[0].m_files[1].m_nKind, 0);
  EXPECT_EQ(packages[0].m_files[2].m_strPath, "c");
  EXPECT_NE(qmtest::ReadFile(dir / "Launch.log").find("gives 2000000000 Package entries"), std::string::npos);

  // A negative count yields no packages at all.
  qmtest::WriteFile(path, "[Packages]\nPackageNum=-4\nPackage0=p.zip,3\n");
  EXPECT_EQ(info.InputPatchInfoFile(path), 0);
  EXPECT_TRUE(info.GetPackages().empty());
}

// One key far beyond the others used to make hundreds of millions of empty records
// (or overflowed the bound at index 2147483647). Such a description reads as empty, logged.
TEST_F(RvPatchInfoTest, ASparseHighIndexReadsAsEmpty) {
  const char* cases[] = {
      "[PatchVersion]\nVersionOld=1\n[Packages]\nPackageNum=300000000\nPackage299999999=p.zip,0\n",
      "[PatchVersion]\nVersionOld=1\n[Packages]\nPackageNum=2147483647\nPackage2147483647=p.zip,0\n",
      "[PatchVersion]\nVersionOld=1\n[Packages]\nPackageNum=1\nPackage0=p.zip,2000000000\n"
      "[Package0]\nFile0=a,1\nFile1999999999=b,1\n",
  };
  // Each case uses a fresh RvPatchInfo, so an empty result cannot come from a previous read.
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    qmtest::WriteFile(path, text);
    RvPatchInfo info;
    EXPECT_EQ(info.InputPatchInfoFile(path), 0);
    EXPECT_EQ(info.GetVersionOld(), "");
    EXPECT_TRUE(info.GetPackages().empty());
  }
  EXPECT_NE(qmtest::ReadFile(dir / "Launch.log").find("is damaged: 300000000 Package entries in [Packages] but only 1"),
            std::string::npos);
}

class RvVersionRepairInfoTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cwd{dir.path()};
  std::string path = dir / "GameInfo.ini";
  // Reports whether any entry in the temp folder still starts with kInfoWorkingCopyName.
  // rfind(prefix, 0) == 0 is a starts-with test.
  bool WorkingCopyLeft() {
    std::vector<platform::DirEntry> entries;
    platform::ListDir(platform::TempFolder(), &entries);
    for (const platform::DirEntry& entry : entries) {
      if (entry.name.rfind(kInfoWorkingCopyName, 0) == 0) return true;
    }
    return false;
  }
};

TEST_F(RvVersionRepairInfoTest, ReadsTheFileListThroughTheWorkingCopy) {
  // Valid lines keep five pieces after empty pieces are dropped: path, MD5, CRC, size and flag.
  // File1 has four pieces and File4 has six, so both are skipped, and File3 does not exist.
  const std::string file = Enciphered(
      "[Version]\nVersion=1.0.9 \n"
      "[FileList]\nFileCount=5\n"
      "File0=Gearhollow.exe,0123456789ABCDEF0123456789ABCDEF,2639F4CB,1024,1\n"
      "File1=data\\x.pak,abc,00000000,5\n"                                      // four pieces: skipped
      "File2=data\\y.pak,,0123456789abcdef0123456789abcdef,,AABBCCDD,,77,,0\n"  // empty pieces drop out
      "File4=z,too,many,pieces,1,2\n");
  qmtest::WriteFile(path, file);
  RvVersionRepairInfo info;
  ASSERT_TRUE(info.InputVerRepairInfoFile(path));
  EXPECT_EQ(qmtest::ReadFile(path), file);  // the original stays enciphered
  EXPECT_FALSE(WorkingCopyLeft());
  // The trailing blank after 1.0.9 is trimmed.
  EXPECT_EQ(info.GetVersion(), "1.0.9");
  const std::vector<RepairFileInfo>& files = info.GetFileList();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].m_strPath, "Gearhollow.exe");
  EXPECT_EQ(files[0].m_strCrc, "2639F4CB");
  EXPECT_EQ(files[0].m_nSize, 1024);
  EXPECT_EQ(files[0].m_nFlag, 1);
  EXPECT_EQ(files[1].m_strPath, "data\\y.pak");
  EXPECT_EQ(files[1].m_strMd5, "0123456789abcdef0123456789abcdef");  // lower case is kept as it stands
  EXPECT_EQ(files[1].m_nSize, 77);
  EXPECT_EQ(files[1].m_nFlag, 0);
}

// InputVerRepairInfoFile finds neither the lower-case [version] nor [filelist], yet
// InputVersionOnly still reads the version from [version].
TEST_F(RvVersionRepairInfoTest, SectionNamesAreCaseSensitiveExceptForVersionOnly) {
  qmtest::WriteFile(path, Enciphered("[version]\nVersion=3.1\n[filelist]\nFileCount=1\nFile0=a,b,c,1,0\n"));
  RvVersionRepairInfo info;
  ASSERT_TRUE(info.InputVerRepairInfoFile(path));
  EXPECT_EQ(info.GetVersion(), "");
  EXPECT_TRUE(info.GetFileList().empty());
  ASSERT_TRUE(info.InputVersionOnly(path));
  EXPECT_EQ(info.GetVersion(), "3.1");
  EXPECT_FALSE(WorkingCopyLeft());
}

TEST_F(RvVersionRepairInfoTest, FailuresAndDamagedInput) {
  RvVersionRepairInfo info;
  EXPECT_FALSE(info.InputVerRepairInfoFile(dir / "missing.ini"));
  EXPECT_FALSE(info.InputVersionOnly(dir / "missing.ini"));

  std::string bad = Enciphered("[Version]\nVersion=1\n");
  // Byte 101 lies past the 100-byte header, so flipping it breaks the body check. Both readers
  // fail and must still remove their working copy.
  bad[101] ^= 1;
  qmtest::WriteFile(path, bad);
  EXPECT_FALSE(info.InputVerRepairInfoFile(path));
  EXPECT_FALSE(info.InputVersionOnly(path));
  EXPECT_FALSE(WorkingCopyLeft());

  // A plain file that IniReader rejects half way keeps what it read before the error.
  qmtest::WriteFile(path, "[Version]\nVersion=2\n[FileList]\nFileCount=2000000000\nFile0=a,b,c,1,0\nbroken line\n");
  // IniReader stops at "broken line", but the version and File0 read before it are kept. The count
  // of two billion only yields the one existing key.
  ASSERT_TRUE(info.InputVerRepairInfoFile(path));
  EXPECT_EQ(info.GetVersion(), "2");
  EXPECT_EQ(info.GetFileList().size(), 1u);

  // A key near the top of a huge count must not reserve room for the whole count.
  qmtest::WriteFile(path, Enciphered("[FileList]\nFileCount=2000000000\nFile1999999999=z,b,c,1,0\nFile0=a,b,c,1,0\n"));
  // Records come back in index order, File0 before File1999999999, whatever the order in the file.
  ASSERT_TRUE(info.InputVerRepairInfoFile(path));
  ASSERT_EQ(info.GetFileList().size(), 2u);
  EXPECT_EQ(info.GetFileList()[0].m_strPath, "a");
  EXPECT_EQ(info.GetFileList()[1].m_strPath, "z");
}

}  // namespace
