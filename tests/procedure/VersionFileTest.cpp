// Reading a downloaded version file: 63 usable bytes, the text ends at a zero byte, blanks go.
#include <gtest/gtest.h>

#include <string>

#include "Procedure/ServerLayout.h"
#include "support/ScratchDir.h"

namespace qmtest {
namespace {

using namespace std::string_literals;

// One input case: the raw file bytes, whether reading must succeed, and the version expected when
// it does.
struct VersionFileCase {
  const char* name;
  std::string bytes;
  bool readable;
  std::string version;
};

TEST(VersionFile, ReadsTheTextUpToAZeroByteWithoutBlanksAndRefusesLongFiles) {
  // The 64-byte cases with an early zero byte or trailing blanks still fail. The size limit
  // therefore applies to the raw file before the text is cut at the zero byte and blanks are
  // removed.
  const VersionFileCase cases[] = {
      {"carriage return and line feed", "1.0.3\r\n", true, "1.0.3"},
      {"blanks inside", " 1 .0", true, "1.0"},
      {"tabs and line feeds", "\t2.1.7\n\r\n", true, "2.1.7"},
      {"zero byte ends the text",
       "2.1\0"
       "9.9"s,
       true, "2.1"},
      {"zero byte first",
       "\0"
       "1.0"s,
       true, ""},
      {"empty file", "", true, ""},
      {"63 bytes", std::string(63, '7'), true, std::string(63, '7')},
      {"64 bytes", std::string(64, '7'), false, ""},
      {"64 bytes with an early zero byte", "1.0\0"s + std::string(60, 'x'), false, ""},
      {"64 bytes that are mostly blanks", "1.0" + std::string(61, ' '), false, ""},
      {"a long file", std::string(4096, '1'), false, ""},
  };
  ScratchDir scratch;
  for (const VersionFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch / "version";
    WriteFile(path, c.bytes);
    // A value the reader must overwrite. The empty-file and leading-zero cases expect an empty
    // version, not this one.
    std::string version = "untouched";
    EXPECT_EQ(ReadVersionFile(path, &version), c.readable);
    if (c.readable) {
      EXPECT_EQ(version, c.version);
    }
  }
  std::string version;
  // A missing file is refused.
  EXPECT_FALSE(ReadVersionFile(scratch / "absent", &version));
}

}  // namespace
}  // namespace qmtest
