// The INI reader's grammar, result codes and error texts.
#include <gtest/gtest.h>

#include <string>

#include "patch/IniReader.h"
#include "support/ScratchDir.h"

namespace {

class IniReaderTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  IniReader reader;
  int Load(const std::string& text) {
    qmtest::WriteFile(dir / "t.ini", text);
    return reader.Load(dir / "t.ini");
  }
  std::string Value(const std::string& section, const std::string& key) {
    std::string value = "<none>", comment;
    reader.GetValue(section, key, value, comment);
    return value;
  }
};

// Codes 2 to 5 cover an unclosed header, an empty name, a duplicate section and an unparsable
// line. Error texts are compared byte for byte, including the missing space in "Aalready".
TEST_F(IniReaderTest, LoadErrors) {
  struct Case {
    const char* text;
    int code;
    std::string error;
  } cases[] = {
      {"[A\n", 2, "no matched ] found"},
      {"[]\n", 3, "section name is empty"},
      {"[ ]\n", 4, "section already exist"},  // the empty-named first section
      {"[A]\n[A]\n", 4, "section Aalready exist"},
      {"[A]\n; a semicolon is no comment\n", 5, "parse line failed:; a semicolon is no comment"},
      {"[A]\nplain words # note\n", 5, "parse line failed:plain words"},
      {"\xEF\xBB\xBF[Version]\nVersion=1\n", 5, "parse line failed:\xEF\xBB\xBF[Version]"},  // no BOM skipping
      {"[A]\r\nk=v\r\n[a]\r\n", 0, ""},  // names are case-sensitive, so these are two sections
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Load(c.text), c.code);
    // The error text is checked only for failing cases.
    if (c.code != 0) {
      EXPECT_EQ(reader.GetErrMsg(), c.error);
    }
  }
}

TEST_F(IniReaderTest, OpenFailure) {
  const std::string path = dir / "missing.ini";
  // Code 6 means the file could not be opened. The message puts the path directly after "open",
  // with no space.
  EXPECT_EQ(reader.Load(path), 6);
  EXPECT_EQ(reader.GetErrMsg(), "open" + path + " file failed");
}

TEST_F(IniReaderTest, EntriesBeforeAnErrorStay) {
  // Loading stops at the first bad line. What came before stays readable and what came after is
  // lost.
  EXPECT_EQ(Load("[A]\nk=1\nbroken\nlater=2\n"), 5);
  EXPECT_EQ(Value("A", "k"), "1");
  EXPECT_EQ(Value("A", "later"), "<none>");
}

TEST_F(IniReaderTest, Grammar) {
  // A key before any header goes into the empty-named section, and text after "]" is ignored. The
  // value starts after the first '=', padding is trimmed, "#" begins a right comment, the first of
  // two duplicate keys wins, an empty key is allowed and a final line without a newline is still
  // read.
  ASSERT_EQ(Load("top = before sections\n"
                 "  [A]   trailing text  \n"
                 "key=a=b\n"
                 "spaced  =  value # note\n"
                 "dup=first\n"
                 "dup=second\n"
                 " = empty key\n"
                 "last=no newline at the end"),
            0);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"", "top", "before sections"}, {"A", "key", "a=b"},    {"A", "spaced", "value"},
      {"A", "dup", "first"},          {"A", "", "empty key"}, {"A", "last", "no newline at the end"},
      {"a", "key", "<none>"},   // case-sensitive section
      {"A", "KEY", "<none>"},   // case-sensitive key
      {"A", " key", "<none>"},  // arguments are not trimmed
      {"A ", "key", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Value(c.section, c.key), c.value);
  }
  // Index 0 is the empty-named section that holds "top", so "A" is at index 1. Its entries[1] is
  // "spaced", which carries the right comment "note".
  const IniReader::Section& a = reader.GetSections()[1];
  EXPECT_EQ(a.name, "A");
  EXPECT_EQ(a.rightComment, "");
  EXPECT_EQ(a.entries[1].rightComment, "note");
}

TEST_F(IniReaderTest, Comments) {
  // Comment and blank lines before a header become that section's comment. Those before a key
  // become the key's comment, with indentation removed, and the text after "#" on the header line
  // is its right comment.
  ASSERT_EQ(Load("# file header\n\n[S] # section note\n#about k\n\t# indented\nk=v\nj=w\n"), 0);
  const IniReader::Section& s = reader.GetSections()[1];
  EXPECT_EQ(s.comment, "# file header\n\n");
  EXPECT_EQ(s.rightComment, "section note");
  std::string value, comment;
  ASSERT_EQ(reader.GetValue("S", "k", value, comment), 0);
  EXPECT_EQ(comment, "#about k\n# indented\n");
  ASSERT_EQ(reader.GetValue("S", "j", value, comment), 0);
  EXPECT_EQ(comment, "");  // cleared after each entry
}

TEST_F(IniReaderTest, LookupCodesAndGetInt) {
  ASSERT_EQ(Load("[version]\nVersion=1\n[N]\nn=12abc\nneg= -7\nword=abc\n"), 0);
  std::string value = "keep", comment = "keep";
  // Code 9 means the section is missing and 8 means the key is missing. In both cases value and
  // comment are left as they were.
  EXPECT_EQ(reader.GetValue("Version", "Version", value, comment), 9);  // header spelt in lower case
  EXPECT_EQ(reader.GetErrMsg(), "not find the section Version");
  EXPECT_EQ(reader.GetValue("N", "m", value, comment), 8);
  EXPECT_EQ(reader.GetErrMsg(), "not find the key m");
  EXPECT_EQ(value, "keep");
  EXPECT_EQ(comment, "keep");

  struct Case {
    const char* section;
    const char* key;
    int code;
    int number;
  } cases[] = {{"N", "n", 0, 12}, {"N", "neg", 0, -7}, {"N", "word", 0, 0}, {"N", "m", 8, 0}, {"X", "n", 9, 0}};
  for (const Case& c : cases) {
    int number = 99;
    EXPECT_EQ(reader.GetInt(c.section, c.key, number), c.code) << c.key;
    EXPECT_EQ(number, c.number) << c.key;
  }
}

TEST_F(IniReaderTest, ReloadClearsEarlierContent) {
  // A second Load replaces everything from the first, so section A is gone.
  ASSERT_EQ(Load("[A]\nk=1\n"), 0);
  ASSERT_EQ(Load("[B]\nk=2\n"), 0);
  EXPECT_EQ(Value("A", "k"), "<none>");
  EXPECT_EQ(Value("B", "k"), "2");
}

}  // namespace
