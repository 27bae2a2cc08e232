#include <gtest/gtest.h>

#include "common/base/TextHelpers.h"

namespace {

TEST(TextHelpers, RemoveBlanksAndSplitCommaList) {
  std::string v = " 1.0\t.3\r\n";
  RemoveBlanks(v);
  EXPECT_EQ(v, "1.0.3");

  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {",alpha,,beta,", {"alpha", "beta"}},
      {"", {}},
      {",,,", {}},
      {"one", {"one"}},
      {" a , b", {" a ", " b"}},  // pieces are not trimmed
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces = {"stale"};
    EXPECT_EQ(SplitCommaList(c.text, pieces), static_cast<int>(c.pieces.size())) << c.text;
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

TEST(TextHelpers, ToForwardSlashesSkipsTwoByteCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\\b\\c", "a/b/c"},   {"\x95\x5C\\x", "\x95\x5C/x"},  // 0x5C as a trail byte stays
      {"\xFF\\x", "\xFF/x"},                                  // 255 is no lead byte
      {"\x80\\x", "\x80/x"},                                  // 128 is no lead byte
      {"end\x95", "end\x95"},                                 // a lead byte at the end
  };
  for (const Case& c : cases) EXPECT_EQ(ToForwardSlashes(c.in), c.out);
}

TEST(TextHelpers, GbkToUtf8ConvertsAndRefusesOversizedInput) {
  EXPECT_EQ(GbkToUtf8("abc"), "abc");
  EXPECT_EQ(GbkToUtf8("\xCC\xFA\xD4\xAD"), "\xE9\x93\x81\xE5\x8E\x9F");
  EXPECT_EQ(GbkToUtf8(""), "");
  EXPECT_EQ(GbkToUtf8(std::string(0x7FFFF, 'a')), "<ERR_MEMORY>");
  // The output buffer ((length / 2) * 3 + 4) reaches 0x80000 bytes before the input limit.
  EXPECT_EQ(GbkToUtf8(std::string(349524, 'a')), "<ERR_MEMORY>");
  EXPECT_EQ(GbkToUtf8(std::string(349522, 'a')).size(), 349522u);
  // The buffers are reused: a short call after a long one gives only its own text.
  EXPECT_EQ(GbkToUtf8("x"), "x");
}

TEST(TextHelpers, UrlEncodeFileNameEncodesEverythingAfterTheHost) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"http://127.0.0.1:18080/GH/PCOB/Auto_Patch/a b.zip?rand=12",
       "http://127.0.0.1:18080/GH/PCOB/Auto%5FPatch/a%20b.zip?rand%3D12"},
      {"http://h/\xCC\xFA\xD4\xAD.txt", "http://h/%E9%93%81%E5%8E%9F.txt"},
      {"a_b", "a%5Fb"},                                                    // shorter than nine bytes: encoded whole
      {"http://host-without-path_x", "http://host%2Dwithout%2Dpath%5Fx"},  // ":" and "/" are kept
      {"http://h/#&.:?@\\-", "http://h/#&.:?@\\%2D"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncodeFileName(c.in), c.out) << c.in;
}

}  // namespace
