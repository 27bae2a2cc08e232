#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "patch/LzmaContainer.h"
#include "patch/LzmaContainerWriter.h"
#include "platform/codepage.h"
#include "support/ScratchDir.h"

using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

std::string SampleBytes(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Compressible: runs of text with some noise.
    s[i] = (i % 97 < 60) ? static_cast<char>('a' + (i / 7) % 26) : static_cast<char>(x >> 24);
  }
  return s;
}

uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

void PutLe32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
}

class LzmaContainerTest : public ::testing::Test {
 protected:
  // A container of the plain bytes, made by the publishing side with the given options.
  std::string Container(const std::string& plain, const LzmaContainerOptions& options) {
    WriteFile(dir / "plain.tmp", plain);
    EXPECT_TRUE(WriteLzmaContainer("plain.tmp", "packed.tmp", options));
    return ReadFile(dir / "packed.tmp");
  }
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd{dir.path()};
};

}  // namespace

TEST_F(LzmaContainerTest, RecognisesContainersByTheirMagic) {
  WriteFile(dir / "c.bin", "LZMA" + std::string(20, '\0'));
  WriteFile(dir / "plain.bin", "PLAIN" + std::string(20, '\0'));
  WriteFile(dir / "short.bin", "LZMA1234567");  // 11 bytes: not even a header
  EXPECT_TRUE(CheckIsLzma("c.bin"));
  EXPECT_FALSE(CheckIsLzma("plain.bin"));
  EXPECT_FALSE(CheckIsLzma("short.bin"));
  EXPECT_FALSE(CheckIsLzma("missing.bin"));
  const std::string log = ReadFile(dir / "Launch.log");
  EXPECT_NE(log.find("Analysis Error, file read error  Path =short.bin"), std::string::npos);
  EXPECT_NE(log.find("Analysis Error, CheckIsLzma error  Path =missing.bin"), std::string::npos);
}

TEST_F(LzmaContainerTest, UnpacksBlocksWithAndWithoutEndMarker) {
  const std::string plain = SampleBytes(300000, 7);
  for (bool endMarker : {false, true}) {
    SCOPED_TRACE(endMarker);
    LzmaContainerOptions options;
    options.blockSize = 128 * 1024;  // three blocks, the last one short
    options.preset = 1;
    options.endMarker = endMarker;
    std::string packed = Container(plain, options);
    ASSERT_LT(packed.size(), plain.size());
    // The block sizes add up to the file exactly.
    size_t offset = 0, blocks = 0;
    while (offset < packed.size()) {
      ASSERT_EQ(packed.compare(offset, 4, "LZMA"), 0);
      offset += Le32(packed, offset + 8);
      ++blocks;
    }
    EXPECT_EQ(offset, packed.size());
    EXPECT_EQ(blocks, 3u);
    WriteFile(dir / "TempUpdata/Unzip/资源/a.pak", packed);
    ASSERT_TRUE(DoUnLzma(platform::Utf8ToCp936("资源\\a.pak")));
    EXPECT_EQ(ReadFile(dir / "TempUpdata/Unzip/资源/a.pak"), plain);
  }
}

TEST_F(LzmaContainerTest, MalformedContainersFailAndKeepTheSource) {
  LzmaContainerOptions options;
  options.blockSize = 64 * 1024;
  options.preset = 1;
  const std::string good = Container(SampleBytes(100000, 3), options);  // two blocks
  const uint32_t first = Le32(good, 8);
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  {
    std::string s = good;
    s[first] = 'X';  // second block without its magic
    cases.push_back({"bad magic of a later block", s});
  }
  {
    std::string s = good;
    PutLe32(&s, 8, 16);  // shorter than its own header
    cases.push_back({"block size below 17", s});
  }
  {
    std::string s = good;
    PutLe32(&s, first + 8, Le32(good, first + 8) + 1);  // runs past the end of the file
    cases.push_back({"block size overshooting the file", s});
  }
  cases.push_back({"trailing bytes shorter than a header", good + "LZMA"});
  cases.push_back({"truncated last block", good.substr(0, good.size() - 10)});
  {
    std::string s = good;
    PutLe32(&s, 4, Le32(good, 4) + 100);  // claims more than the data holds
    cases.push_back({"unpacked size larger than the data", s});
  }
  {
    std::string s = good;
    PutLe32(&s, 4, Le32(good, 4) - 100);  // the data goes on after the claimed size
    cases.push_back({"unpacked size smaller than the data", s});
  }
  {
    std::string s = good;
    for (size_t i = 40; i < 140; ++i) s[i] = static_cast<char>(s[i] ^ 0x5A);
    cases.push_back({"damaged compressed data", s});
  }
  {
    std::string s = good;
    s[12] = static_cast<char>(225);  // properties byte out of range
    cases.push_back({"invalid properties", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "TempUpdata/Unzip/f.bin", c.bytes);
    EXPECT_FALSE(DoUnLzma("f.bin"));
    EXPECT_EQ(ReadFile(dir / "TempUpdata/Unzip/f.bin"), c.bytes);
  }
  EXPECT_FALSE(DoUnLzma("missing.bin"));
  EXPECT_FALSE(DoUnLzma(""));
  EXPECT_NE(ReadFile(dir / "Launch.log").find("Analysis Error,DoUnLzma error  Path ="), std::string::npos);
}

// A block header may claim far more than its data holds (found by fuzzing), or more than a step
// can carry: the claim is checked against the limits before anything is allocated, and within
// them decoding costs only what the data really produces.
TEST_F(LzmaContainerTest, ClaimsAreCheckedBeforeDecodingAndCostNoHugeBuffer) {
  auto hugeBlock = [](const char* unpacked) {
    std::string block = "LZMA";
    block += std::string(unpacked, 4);
    block += std::string("\x28\0\0\0", 4);      // block size: 40 bytes
    block += std::string("\x5D\0\0\0\x04", 5);  // lc=3 lp=0 pb=2, 64 MiB dictionary
    block += std::string("\0\x41\xFE\xFB\xFF\xFF\xFF\xE0\0\0\0", 11);
    block += std::string(40 - block.size(), '\x7F');
    return block;
  };
  const std::string overBlockLimit = hugeBlock("\xF0\xFF\xFF\x7F");  // almost 2 GiB in one block
  const std::string withinBlockLimit = hugeBlock("\0\0\0\x40");      // exactly 1 GiB
  ASSERT_EQ(overBlockLimit.size(), 40u);

  LzmaContainerLayout layout;
  std::string why;
  EXPECT_FALSE(ReadLzmaContainerLayout("missing.bin", kLzmaMaxFileUnpacked, &layout, &why));
  WriteFile(dir / "over.bin", overBlockLimit);
  EXPECT_FALSE(ReadLzmaContainerLayout("over.bin", kLzmaMaxFileUnpacked, &layout, &why));
  EXPECT_NE(why.find("claims 2147483632 bytes"), std::string::npos) << why;
  // Two blocks of 1 GiB each pass the block limit but not the file limit.
  WriteFile(dir / "twice.bin", withinBlockLimit + withinBlockLimit);
  EXPECT_FALSE(ReadLzmaContainerLayout("twice.bin", kLzmaMaxFileUnpacked, &layout, &why));
  EXPECT_NE(why.find("the blocks claim more than"), std::string::npos) << why;
  // A caller's own limit (what its step needs) is checked the same way.
  LzmaContainerOptions options;
  options.blockSize = 64 * 1024;
  options.preset = 1;
  WriteFile(dir / "good.bin", Container(SampleBytes(100000, 5), options));
  EXPECT_TRUE(ReadLzmaContainerLayout("good.bin", 100000, &layout, &why));
  EXPECT_EQ(layout.blocks.size(), 2u);
  EXPECT_EQ(layout.unpackedTotal, 100000u);
  EXPECT_FALSE(ReadLzmaContainerLayout("good.bin", 99999, &layout, &why));

  for (const std::string* block : {&overBlockLimit, &withinBlockLimit}) {
    // Again and again: nothing may stay allocated from an attempt.
    for (int attempt = 0; attempt < 8; ++attempt) {
      WriteFile(dir / "TempUpdata/Unzip/huge.bin", *block);
      EXPECT_FALSE(DoUnLzma("huge.bin"));
      EXPECT_EQ(ReadFile(dir / "TempUpdata/Unzip/huge.bin"), *block);
    }
  }
  EXPECT_NE(ReadFile(dir / "Launch.log").find("malformed LZMA container"), std::string::npos);
}

// The plain bytes come out in bounded pieces, whatever the block size.
TEST_F(LzmaContainerTest, DecodingStreamsInPiecesOfAtMostOneMiB) {
  const std::string plain = SampleBytes(5000000, 11);
  LzmaContainerOptions options;
  options.blockSize = 4u << 20;
  options.preset = 1;
  WriteFile(dir / "c.bin", Container(plain, options));
  LzmaContainerLayout layout;
  ASSERT_TRUE(ReadLzmaContainerLayout("c.bin", kLzmaMaxFileUnpacked, &layout));
  std::string out;
  size_t largest = 0;
  ASSERT_TRUE(DecodeLzmaContainer("c.bin", layout, [&](const uint8_t* data, size_t n) {
    largest = std::max(largest, n);
    out.append(reinterpret_cast<const char*>(data), n);
    return true;
  }));
  EXPECT_TRUE(out == plain);
  EXPECT_LE(largest, size_t{1} << 20);
  // A sink that refuses stops the decoding.
  EXPECT_FALSE(DecodeLzmaContainer("c.bin", layout, [](const uint8_t*, size_t) { return false; }));
}
