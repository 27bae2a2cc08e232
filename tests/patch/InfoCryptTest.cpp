// Enciphered information files: key, in-place deciphering, its check and the working copy.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "support/ScratchDir.h"

namespace {

// The largest single allocation made while watching, to see that buffers follow the file size.
std::atomic<bool> g_watchAllocations{false};
std::atomic<size_t> g_largestAllocation{0};

}  // namespace

// malloc and free pair up here; GCC cannot see that operator new is replaced by this pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (g_watchAllocations && size > g_largestAllocation) g_largestAllocation = size;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace {

std::string Key() {
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  return std::string(reinterpret_cast<char*>(key), kInfoKeySize);
}

const unsigned char* U(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// An enciphered file built byte by byte, independent of the enciphering code.
std::string HandEnciphered(const std::string& body, const std::string& checkText) {
  std::string plain(kInfoHeaderSize, '\0');
  plain.replace(0, 15, "SEPCIAL_FILE_HD");
  plain.replace(24, 8, checkText);
  plain += body;
  std::string key = Key();
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ key[i % 128]);
  return plain;
}

std::string CrcText(const std::string& body) {
  std::string hex;
  RvChecksum_CRC::Instance()->MakeStringHex(body, hex);
  return hex;
}

TEST(InfoKey, GeneratorArithmeticAndFixedKey) {
  unsigned char key[kInfoKeySize];
  // The classic runtime sequence for seed 1 is 41, 18467, 6334, 26500, ...
  MakeInfoKeyFromSeed(1, key);
  EXPECT_EQ(key[0], 41);
  EXPECT_EQ(key[1], 18467 % 255);
  EXPECT_EQ(key[2], 6334 % 255);
  EXPECT_EQ(key[3], 26500 % 255);

  // Published files depend on these bytes: a changed seed or generator must show here.
  MakeInfoKey(key);
  const unsigned char first[8] = {121, 175, 22, 179, 91, 72, 103, 90};
  EXPECT_EQ(0, std::memcmp(key, first, 8));
  for (unsigned char k : key) EXPECT_LE(k, 254);
}

TEST(InfoCipher, CheckCryptHeadCopiesOnlyOnMagic) {
  std::string file = HandEnciphered("x", "00000000");
  unsigned char header[kInfoHeaderSize] = {};
  ASSERT_TRUE(CheckCryptHead(U(file), U(Key()), header));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 16), std::string("SEPCIAL_FILE_HD\0", 16));
  EXPECT_EQ(InfoCheckText(header), "00000000");

  std::string plain(100, 'a');
  unsigned char untouched[kInfoHeaderSize] = {7};
  EXPECT_FALSE(CheckCryptHead(U(plain), U(Key()), untouched));
  EXPECT_EQ(untouched[0], 7);
}

TEST(InfoCipher, BodyKeyIndexContinuesFromHeader) {
  // A body of 200 bytes: the body's first byte uses key[100], the file's 129th byte key[0].
  std::string body(200, 'q');
  std::string file;
  ASSERT_TRUE(EncipherInfoText(U(Key()), body, &file));
  std::string key = Key();
  EXPECT_EQ(static_cast<unsigned char>(file[100]), static_cast<unsigned char>('q' ^ key[100]));
  EXPECT_EQ(static_cast<unsigned char>(file[128]), static_cast<unsigned char>('q' ^ key[0]));
  EXPECT_EQ(DecipherInfoBody(U(key), U(file), file.size()), body);
}

class UnCyptInfoFileTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cwd{dir.path()};  // the run log lands here
  std::string key = Key();
  std::string path = dir / "GameInfo.ini";
  bool Run() { return UnCyptInfoFile(U(key), path); }
  std::string Log() { return qmtest::ReadFile(dir / "Launch.log"); }
};

TEST_F(UnCyptInfoFileTest, RoundTripLeavesPlainBody) {
  const std::string body = "[Version]\r\nVersion=1.0.2\r\n[FileList]\r\nFileCount=0\r\n";
  std::string file;
  ASSERT_TRUE(EncipherInfoText(U(key), body, &file));
  EXPECT_EQ(file.substr(0, 16), HandEnciphered(body, CrcText(body)).substr(0, 16));
  qmtest::WriteFile(path, file);
  EXPECT_TRUE(Run());
  EXPECT_EQ(qmtest::ReadFile(path), body);
  // Deciphering again finds a plain file.
  EXPECT_TRUE(Run());
  EXPECT_EQ(qmtest::ReadFile(path), body);
  EXPECT_FALSE(qmtest::Exists(dir / "Launch.log"));
}

TEST_F(UnCyptInfoFileTest, BuffersFollowTheFileSize) {
  const std::string body(4096, 'k');
  std::string file;
  ASSERT_TRUE(EncipherInfoText(U(key), body, &file));
  qmtest::WriteFile(path, file);
  g_largestAllocation = 0;
  g_watchAllocations = true;
  bool ok = Run();
  g_watchAllocations = false;
  EXPECT_TRUE(ok);
  // The CRC-32 check reads through a 1 MiB buffer; the old whole-limit buffers were 30 MiB each.
  EXPECT_LE(g_largestAllocation.load(), 1u << 20);
}

TEST_F(UnCyptInfoFileTest, WrongCheckTextFailsButLeavesPlainBody) {
  const std::string body = "[Version]\nVersion=2\n";
  qmtest::WriteFile(path, HandEnciphered(body, "DEADBEEF"));
  EXPECT_FALSE(Run());
  EXPECT_EQ(qmtest::ReadFile(path), body);
  EXPECT_NE(Log().find("memcmp Error strCrc = " + CrcText(body) + " cryptHead =DEADBEEF\n"), std::string::npos)
      << Log();
}

TEST_F(UnCyptInfoFileTest, PlainAndShortFilesPassUnchanged) {
  const std::string cases[] = {
      "[Version]\nVersion=1\n",
      std::string(99, 'x'),
      HandEnciphered("", "00000000").substr(0, 99),  // enciphered-looking but too short
      "",
  };
  for (const std::string& content : cases) {
    qmtest::WriteFile(path, content);
    EXPECT_TRUE(Run());
    EXPECT_EQ(qmtest::ReadFile(path), content);
  }
}

TEST_F(UnCyptInfoFileTest, HeaderOnlyFileBecomesEmpty) {
  qmtest::WriteFile(path, HandEnciphered("", "00000000"));
  EXPECT_TRUE(Run());
  EXPECT_EQ(qmtest::ReadFile(path), "");

  qmtest::WriteFile(path, HandEnciphered("", "12345678"));
  EXPECT_FALSE(Run());
  EXPECT_EQ(qmtest::ReadFile(path), "");
}

TEST_F(UnCyptInfoFileTest, ReadOnlyFileIsMadeWritable) {
  const std::string body = "a=b\n";
  qmtest::WriteFile(path, HandEnciphered(body, CrcText(body)));
  ASSERT_TRUE(platform::SetReadOnly(path, true));
  EXPECT_TRUE(Run());
  EXPECT_EQ(qmtest::ReadFile(path), body);
}

TEST_F(UnCyptInfoFileTest, MissingFileAndFolderFail) {
  path = dir / "missing.ini";
  EXPECT_FALSE(Run());
  path = dir.path();
  EXPECT_FALSE(Run());
}

TEST_F(UnCyptInfoFileTest, SizeLimit) {
  std::string big(kInfoFileLimit, 'p');
  qmtest::WriteFile(path, big);
  EXPECT_FALSE(Run());  // exactly 30 MiB is refused
  big.pop_back();
  qmtest::WriteFile(path, big);
  EXPECT_TRUE(Run());  // one byte less is a plain file
  EXPECT_EQ(platform::FileSize(path), static_cast<int64_t>(kInfoFileLimit - 1));

  std::string file;
  EXPECT_FALSE(EncipherInfoText(U(key), std::string(kInfoFileLimit - kInfoHeaderSize, 'p'), &file));
  EXPECT_TRUE(EncipherInfoText(U(key), std::string(kInfoFileLimit - kInfoHeaderSize - 1, 'p'), &file));
  EXPECT_EQ(file.size(), kInfoFileLimit - 1);
}

TEST(InfoWorkingCopy, DeciphersACopyAndDeletesIt) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cwd(dir.path());
  const std::string body = "[Version]\nVersion=7\n";
  const std::string enciphered = HandEnciphered(body, CrcText(body));
  qmtest::WriteFile(dir / "GameInfo.ini", enciphered);
  ASSERT_TRUE(platform::SetReadOnly(dir / "GameInfo.ini", true));
  std::string copyPath;
  {
    InfoWorkingCopy copy(dir / "GameInfo.ini");
    copyPath = copy.Path();
    // A name of its own: two readers (two runs, two launchers) never share a working copy.
    EXPECT_EQ(copyPath.rfind(platform::TempFolder() + "\\GameInfo.ini.UnCypt.", 0), 0u) << copyPath;
    EXPECT_NE(InfoWorkingCopyPath(), copyPath);
    EXPECT_TRUE(copy.Deciphered());
    EXPECT_EQ(qmtest::ReadFile(platform::NativePath(copyPath)), body);
  }
  EXPECT_FALSE(platform::PathExists(copyPath));
  EXPECT_EQ(qmtest::ReadFile(dir / "GameInfo.ini"), enciphered);  // the original stays enciphered

  {
    InfoWorkingCopy missing(dir / "nothing.ini");
    EXPECT_FALSE(missing.Deciphered());
  }
  qmtest::WriteFile(dir / "bad.ini", HandEnciphered(body, "00000000"));
  {
    InfoWorkingCopy bad(dir / "bad.ini");
    EXPECT_FALSE(bad.Deciphered());
  }
  EXPECT_FALSE(platform::PathExists(copyPath));
}

}  // namespace
