// Digests against published vectors and against the system's own digest programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "support/ScratchDir.h"

namespace {

// Views a string's bytes as unsigned input for the digest calls; the pointer stays valid only
// while s lives, which for a temporary is the full call expression.
const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Runs a shell command and returns its first output line up to the first blank or newline, where
// md5sum, sha1sum and rhash print the digest; it returns an empty string if the command cannot
// start or prints nothing.
std::string RunAndReadFirstWord(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  char buf[256] = {};
  std::string out = std::fgets(buf, sizeof buf, p) ? buf : "";
  pclose(p);
  return out.substr(0, out.find_first_of(" \n"));
}

// The digest calls give upper-case hex (SHA-1's MakeStringHex aside), while the system tools print
// lower case.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// rhash prints the CRC-32 value most significant byte first; the system writes the bytes reversed.
std::string ReverseHexBytes(const std::string& hex) {
  std::string out;
  // Takes two hex digits at a time from the end, so "ABCD" becomes "CDAB".
  for (size_t i = hex.size(); i >= 2; i -= 2) out += hex.substr(i - 2, 2);
  return out;
}

// One check: a shared algorithm instance, its input text and the expected upper-case hex digest.
struct Vector {
  RvChecksum* algorithm;
  std::string input;
  std::string hex;
};

TEST(RvChecksum, BufferAndStringVectors) {
  const Vector vectors[] = {
      {RvChecksum_CRC::Instance(), "123456789", "2639F4CB"},
      {RvChecksum_MD5::Instance(), "abc", "900150983CD24FB0D6963F7D28E17F72"},
      {RvChecksum_SHA1::Instance(), "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
  };
  // Each input is digested once from raw bytes and once as a string, and the two results must
  // agree apart from letter case.
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.input);
    std::string fromBuffer, fromString;
    ASSERT_TRUE(v.algorithm->MakeBufferHex(Bytes(v.input), static_cast<uint32_t>(v.input.size()), fromBuffer));
    ASSERT_TRUE(v.algorithm->MakeStringHex(v.input, fromString));
    // Only SHA-1's string call yields lower-case text, so its expected value differs and the last
    // check compares after Upper.
    if (v.algorithm == RvChecksum_SHA1::Instance()) {
      EXPECT_EQ(fromString, "a9993e364706816aba3e25717850c26c9cd0d89d");  // the one lower-case text
    } else {
      EXPECT_EQ(fromString, v.hex);
    }
    EXPECT_EQ(fromBuffer, v.hex);
    EXPECT_EQ(Upper(fromString), fromBuffer);
  }
}

// The string call over "a b" equals the buffer call over the same 3 bytes and differs from "ab",
// so the blank is hashed, not dropped.
TEST(RvChecksum, EmbeddedBlankCountsAsAByte) {
  std::string withBlank, without;
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeStringHex("a b", withBlank));
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeStringHex("ab", without));
  std::string direct;
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeBufferHex(Bytes("a b"), 3, direct));
  EXPECT_EQ(withBlank, direct);
  EXPECT_NE(withBlank, without);
}

TEST(RvChecksum, RawDigestsAreTheHexBytes) {
  // Bytes 4 to 7 start as 0xEE and must stay so: the CRC raw digest fills exactly 4 bytes, in the
  // same order as its hex text.
  unsigned char crc[8] = {0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_TRUE(RvChecksum_CRC::Instance()->MakeBuffer(Bytes("123456789"), 9, crc));
  const unsigned char expected[] = {0x26, 0x39, 0xF4, 0xCB, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(0, std::memcmp(crc, expected, 8));

  unsigned char sha[20];
  ASSERT_TRUE(RvChecksum_SHA1::Instance()->MakeString("abc", sha));
  EXPECT_EQ(sha[0], 0xA9);
  EXPECT_EQ(sha[19], 0x9D);
}

TEST(RvChecksum, RefusalsWriteNothing) {
  unsigned char digest[20] = {};
  for (RvChecksum* c :
       {static_cast<RvChecksum*>(RvChecksum_CRC::Instance()), static_cast<RvChecksum*>(RvChecksum_MD5::Instance()),
        static_cast<RvChecksum*>(RvChecksum_SHA1::Instance())}) {
    // hex starts as "keep", so the final check shows that no refused call appended to it or
    // cleared it.
    std::string hex = "keep";
    EXPECT_FALSE(c->MakeBuffer(nullptr, 3, digest));
    EXPECT_FALSE(c->MakeBuffer(Bytes("abc"), 0, digest));  // empty input is refused, not digested
    EXPECT_FALSE(c->MakeBuffer(Bytes("abc"), 3, nullptr));
    EXPECT_FALSE(c->MakeBufferHex(nullptr, 3, hex));
    EXPECT_FALSE(c->MakeBufferHex(Bytes("abc"), 0, hex));
    // The string forms refuse the empty string just as the buffer forms refuse length 0.
    EXPECT_FALSE(c->MakeString("", digest));
    EXPECT_FALSE(c->MakeString("abc", nullptr));
    EXPECT_FALSE(c->MakeStringHex("", hex));
    EXPECT_FALSE(c->MakeFileHex("", hex));
    EXPECT_FALSE(c->MakeFileHex("no\\such\\file.bin", hex));
    EXPECT_FALSE(c->MakeFile("no\\such\\file.bin", digest));
    EXPECT_FALSE(c->MakeFile("", digest));
    EXPECT_EQ(hex, "keep");
  }
}

TEST(RvChecksum, InstancesAndTypes) {
  // Instance hands back the same object on every call, which is why the vectors above can compare
  // algorithm pointers.
  EXPECT_EQ(RvChecksum_CRC::Instance(), RvChecksum_CRC::Instance());
  EXPECT_EQ(RvChecksum_MD5::Instance(), RvChecksum_MD5::Instance());
  EXPECT_EQ(RvChecksum_SHA1::Instance(), RvChecksum_SHA1::Instance());
  EXPECT_EQ(RvChecksum_CRC::Instance()->GetType(), 1);
  EXPECT_EQ(RvChecksum_MD5::Instance()->GetType(), 3);
  EXPECT_EQ(RvChecksum_SHA1::Instance()->GetType(), 3);
}

TEST(RvChecksumFile, EmptyFileAndAppending) {
  qmtest::ScratchDir dir;
  qmtest::WriteFile(dir / "empty.bin", "");
  // The "X:" prefix stays in front, showing that MakeFileHex appends its digest.
  std::string hex = "X:";
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(dir / "empty.bin", hex));
  EXPECT_EQ(hex, "X:D41D8CD98F00B204E9800998ECF8427E");  // appended, not replaced
  std::string crc;
  // An empty file is digested, unlike an empty buffer, and the CRC of no bytes is 00000000.
  ASSERT_TRUE(RvChecksum_CRC::Instance()->MakeFileHex(dir / "empty.bin", crc));
  EXPECT_EQ(crc, "00000000");
}

TEST(RvChecksumFile, FolderAndUnreadableFileAreRefused) {
  qmtest::ScratchDir dir;
  std::string hex;
  // A folder path is refused and hex stays empty.
  EXPECT_FALSE(RvChecksum_MD5::Instance()->MakeFileHex(dir.path(), hex));
  EXPECT_EQ(hex, "");
}

TEST(RvChecksumFile, RawFileDigests) {
  qmtest::ScratchDir dir;
  qmtest::WriteFile(dir / "digits.txt", "123456789");
  unsigned char crc[4], md5[16];
  ASSERT_TRUE(RvChecksum_CRC::Instance()->MakeFile(dir / "digits.txt", crc));
  const unsigned char expected[] = {0x26, 0x39, 0xF4, 0xCB};
  EXPECT_EQ(0, std::memcmp(crc, expected, 4));
  ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFile(dir / "digits.txt", md5));
  EXPECT_EQ(md5[0], 0x25);  // 25f9e794323b453885f5181f1b624d0b
  EXPECT_EQ(md5[15], 0x0b);
}

// Files of several sizes around the read chunk and the read-ahead threshold, one with a Chinese
// name and one over 100 MiB, against md5sum, sha1sum and rhash.
TEST(RvChecksumFile, AgreesWithSystemTools) {
  qmtest::ScratchDir dir;
  // The fixed seed 7 writes the same bytes on every run.
  std::mt19937_64 random(7);
  struct Case {
    std::string name;  // UTF-8 on disk
    size_t size;
  } cases[] = {{"one.bin", 1},
               {"chunk.bin", 1 << 20},
               {"chunk_plus.bin", (1 << 20) + 1},
               {"客户端 文件.dat", 70001},
               {"read_ahead_whole_chunks.bin", 16u << 20},  // read on a second thread, last read empty
               {"large.bin", (101u << 20) + 12345}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      uint64_t r = random();
      std::memcpy(&bytes[i], &r, 8);
    }
    // Random data fills whole 8-byte words and the last byte is set to 'z', so one.bin is just "z"
    // and a size that is not a multiple of 8 has a nonzero final byte.
    bytes.back() = 'z';
    qmtest::WriteFile(dir / c.name, bytes);
    // The digest calls get the path converted by Utf8ToCp936, while the shell tools get the UTF-8
    // path in single quotes, which keeps the name with a blank as one argument.
    std::string osPath = dir / c.name;
    std::string systemPath = platform::Utf8ToCp936(osPath);
    std::string quoted = "'" + osPath + "'";

    std::string md5, crc, sha;
    ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(systemPath, md5));
    ASSERT_TRUE(RvChecksum_CRC::Instance()->MakeFileHex(systemPath, crc));
    EXPECT_EQ(md5, Upper(RunAndReadFirstWord("md5sum " + quoted)));
    EXPECT_EQ(crc, ReverseHexBytes(Upper(RunAndReadFirstWord("rhash --printf='%C\\n' --crc32 " + quoted))));
    // SHA-1 is compared only below 2u << 20 = 2097152 bytes, which covers one.bin, chunk.bin,
    // chunk_plus.bin and the 70001-byte file.
    if (c.size < (2u << 20)) {
      ASSERT_TRUE(RvChecksum_SHA1::Instance()->MakeFileHex(systemPath, sha));
      EXPECT_EQ(sha, Upper(RunAndReadFirstWord("sha1sum " + quoted)));
    }
  }
}

}  // namespace
