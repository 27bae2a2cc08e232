// The publisher's tool, run as a program; what it writes is read back by the launcher's readers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/base/TextHelpers.h"
#include "patch/InfoCrypt.h"
#include "patch/RvVersionRepairInfo.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "support/ScratchDir.h"

namespace {

// Wraps `s` in single quotes for the POSIX shell run by `std::system`. Each embedded quote becomes
// '\'' (close, escaped quote, reopen), so `it's` turns into 'it'\''s'. Names with blanks, such as
// "config/a b.txt", therefore reach the tool as one argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Members are built in declaration order, so `dir` exists before `cwd` enters it, and `cwd` is
// destroyed before `dir`. Every test therefore runs inside its own scratch folder.
class QmpublishTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cwd{dir.path()};
  // Holds the standard error of the latest `Run`. It is used in assertion messages and in checks
  // on the tool's messages.
  std::string stderrText;

  // `environment` is prefixed verbatim to the command, so it must end with a blank. For example,
  // "PATH='/x' " sets `PATH` for that one command only.
  int Run(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = environment + Quote(qmtest::BinDir() + "/qmpublish");
    for (const std::string& a : args) command += " " + Quote(a);
    // Each run overwrites stdout.txt and stderr.txt in the scratch folder, so a test must read
    // standard output before its next `Run`.
    command += " >" + Quote(dir / "stdout.txt") + " 2>" + Quote(dir / "stderr.txt");
    int status = std::system(command.c_str());
    stderrText = qmtest::ReadFile(dir / "stderr.txt");
    // `std::system` returns a wait status. A normal exit yields the tool's exit code, and death by
    // a signal yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(QmpublishTest, FileListIsReadBackWithTheDiskDigests) {
  struct Made {
    std::string utf8Relative;
    std::string content;
  } made[] = {
      {"Gearhollow.exe", "MZ\x90 program"},
      {"数据/地图/第一章.pak", std::string(300000, 'x')},
      {"数据/空文件", ""},
      {"config/a b.txt", "blank in the name"},
  };
  for (const Made& m : made) qmtest::WriteFile(dir / ("client/" + m.utf8Relative), m.content);

  // The same reader calls must accept the list both enciphered and plain.
  for (bool encipher : {true, false}) {
    SCOPED_TRACE(encipher ? "enciphered" : "plain");
    std::vector<std::string> args = {"filelist", dir / "client", "--version", "1.0.7", "-o", dir / "GameInfo.ini"};
    if (encipher) args.push_back("--encipher");
    ASSERT_EQ(Run(args), 0) << stderrText;

    RvVersionRepairInfo info;
    ASSERT_TRUE(info.InputVerRepairInfoFile(dir / "GameInfo.ini"));
    EXPECT_EQ(info.GetVersion(), "1.0.7");
    const std::vector<RepairFileInfo>& files = info.GetFileList();
    // The empty file counts as a listed file.
    ASSERT_EQ(files.size(), 4u);
    // Sorted by the code page 936 bytes of the path.
    EXPECT_EQ(files[0].m_strPath, "Gearhollow.exe");
    // Paths in the list use backslash separators.
    EXPECT_EQ(files[1].m_strPath, "config\\a b.txt");
    // Paths are stored as code page 936 bytes, so the expected UTF-8 text is converted before
    // comparing.
    EXPECT_EQ(files[2].m_strPath, platform::Utf8ToCp936("数据\\地图\\第一章.pak"));
    for (const RepairFileInfo& f : files) {
      // The digests are computed through the launcher's own checksum classes on the launcher-style
      // path: code page 936 bytes with backslashes. `NativePath` turns such a path back into one
      // the test can read.
      std::string onDisk = platform::Utf8ToCp936(dir.path()) + "\\client\\" + f.m_strPath;
      std::string md5, crc;
      ASSERT_TRUE(RvChecksum_MD5::Instance()->MakeFileHex(onDisk, md5));
      ASSERT_TRUE(RvChecksum_CRC::Instance()->MakeFileHex(onDisk, crc));
      EXPECT_EQ(f.m_strMd5, md5) << f.m_strPath;
      EXPECT_EQ(f.m_strCrc, crc) << f.m_strPath;
      EXPECT_EQ(f.m_nSize, static_cast<int32_t>(qmtest::ReadFile(platform::NativePath(onDisk)).size()));
      EXPECT_EQ(f.m_nFlag, 0);
    }
    RvVersionRepairInfo versionOnly;
    ASSERT_TRUE(versionOnly.InputVersionOnly(dir / "GameInfo.ini"));
    EXPECT_EQ(versionOnly.GetVersion(), "1.0.7");
  }
}

TEST_F(QmpublishTest, EncipherDecipherRoundTripAndWrongCheckText) {
  const std::string plain = "[PatchVersion]\r\nVersionOld=1\r\nVersionNew=2\r\n";
  qmtest::WriteFile(dir / "plain.ini", plain);
  ASSERT_EQ(Run({"encipher", dir / "plain.ini", "-o", dir / "enc.ini"}), 0) << stderrText;
  std::string enciphered = qmtest::ReadFile(dir / "enc.ini");
  // Enciphering adds exactly 100 bytes to the text.
  EXPECT_EQ(enciphered.size(), plain.size() + 100);
  ASSERT_EQ(Run({"decipher", dir / "enc.ini", "-o", dir / "dec.ini"}), 0) << stderrText;
  EXPECT_EQ(qmtest::ReadFile(dir / "dec.ini"), plain);

  // The launcher's own in-place deciphering accepts the tool's file.
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  // This deciphers enc.ini in place, which is why the file is enciphered again further down.
  ASSERT_TRUE(UnCyptInfoFile(key, dir / "enc.ini"));
  EXPECT_EQ(qmtest::ReadFile(dir / "enc.ini"), plain);

  // Flipping bit 0x20 of byte 110 must be caught by the check text. `decipher` then exits with 1
  // and leaves no output file.
  enciphered[110] ^= 0x20;
  qmtest::WriteFile(dir / "bad.ini", enciphered);
  EXPECT_EQ(Run({"decipher", dir / "bad.ini", "-o", dir / "out.ini"}), 1);
  EXPECT_NE(stderrText.find("check text mismatch"), std::string::npos) << stderrText;
  EXPECT_FALSE(qmtest::Exists(dir / "out.ini"));

  ASSERT_EQ(Run({"encipher", dir / "plain.ini", "-o", dir / "enc.ini"}), 0);
  // Input that is already enciphered is refused with status 1, not enciphered a second time.
  EXPECT_EQ(Run({"encipher", dir / "enc.ini", "-o", dir / "twice.ini"}), 1);  // never enciphered twice
  EXPECT_NE(stderrText.find("enciphered already"), std::string::npos) << stderrText;
}

TEST_F(QmpublishTest, VersionFileReadsBackAsTheVersion) {
  ASSERT_EQ(Run({"version", "2.1.7", "-o", dir / "version"}), 0) << stderrText;
  std::string text = qmtest::ReadFile(dir / "version");
  EXPECT_LT(text.size(), 64u);
  // Blanks carried by the version file are removed before comparing, so only the version text must
  // match.
  RemoveBlanks(text);
  EXPECT_EQ(text, "2.1.7");
  // 62 characters are refused and 61 accepted, which fixes the longest version the tool writes.
  EXPECT_EQ(Run({"version", std::string(62, '9'), "-o", dir / "long"}), 1);
  EXPECT_EQ(Run({"version", std::string(61, '9'), "-o", dir / "long"}), 0);
}

TEST_F(QmpublishTest, RefusesWhatTheLauncherCouldNotRead) {
  qmtest::WriteFile(dir / "ok/a.txt", "a");
  qmtest::WriteFile(dir / "comma/a,b.txt", "a");
  qmtest::WriteFile(dir / "hash/a#b.txt", "a");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"filelist", dir / "ok", "-o", dir / "x.ini"}, 2, "--version is required"},
      {{"filelist", dir / "ok", "--version", "1.0", "--bogus", "-o", dir / "x.ini"}, 2, "unknown option --bogus"},
      {{"filelist", dir / "ok", "--version", "1 0", "-o", dir / "x.ini"}, 1, "blank"},
      {{"filelist", dir / "ok", "--version", "1#0", "-o", dir / "x.ini"}, 1, "'#'"},
      {{"filelist", dir / "comma", "--version", "1", "-o", dir / "x.ini"}, 1, "a,b.txt"},
      {{"filelist", dir / "hash", "--version", "1", "-o", dir / "x.ini"}, 1, "a#b.txt"},
      {{"filelist", dir / "missing", "--version", "1", "-o", dir / "x.ini"}, 1, "is not a folder"},
      {{"filelist", dir / "ok", "--version", "1", "-o", dir / "ok/list.ini"}, 1, "lies inside"},
      {{"decipher", dir / "missing.ini", "-o", dir / "x.ini"}, 1, "cannot read"},
      {{"frobnicate"}, 2, "unknown command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.message);
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_NE(stderrText.find(c.message), std::string::npos) << stderrText;
  }
  // None of the refused `filelist` cases may leave a partial list behind.
  EXPECT_FALSE(qmtest::Exists(dir / "x.ini"));
  EXPECT_EQ(Run({"filelist", "--help"}), 0);
  // `--help` goes to standard output and documents each file line's form.
  EXPECT_NE(qmtest::ReadFile(dir / "stdout.txt").find("File<i>=<path>,<MD5>,<CRC-32>,<size>,0"), std::string::npos);
}

TEST_F(QmpublishTest, PatchWithoutTheDeltaToolWarnsAndShipsChangedFilesWhole) {
  std::string old(200000, '\0'), changed;
  // A repeatable non-constant pattern. `changed` differs only by 64 bytes at offset 5000, so a
  // delta is much smaller than the file.
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  changed = old;
  changed.replace(5000, 64, std::string(64, 'X'));
  qmtest::WriteFile(dir / "v1/data.pak", old);
  qmtest::WriteFile(dir / "v2/data.pak", changed);
  // A folder holding only one empty file serves as a `PATH` with no programs, so xdelta3 cannot be
  // found. The file makes `WriteFile` create the folder.
  qmtest::WriteFile(dir / "empty/keep", "");

  struct Case {
    const char* name;
    std::string environment;
    bool warned;
    const char* summary;
  } cases[] = {
      {"tool found", "", false, "0 new, 1 by delta, 0 whole"},
      {"no tool anywhere", "PATH=" + Quote(dir / "empty") + " ", true, "0 new, 0 by delta, 1 whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes to a folder named after it, so the two outputs never collide. The blank in
    // a name is kept intact by `Quote`.
    ASSERT_EQ(Run({"patch", dir / "v1", dir / "v2", "--from", "1", "--to", "2", "--out", dir / c.name}, c.environment),
              0)
        << stderrText;
    const bool warned = stderrText.find("warning: xdelta3 not found") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << stderrText;
    if (c.warned) {
      EXPECT_NE(stderrText.find("install the Debian package xdelta3"), std::string::npos) << stderrText;
    }
    // The summary counts show whether the changed file went as a delta or whole.
    EXPECT_NE(qmtest::ReadFile(dir / "stdout.txt").find(c.summary), std::string::npos)
        << qmtest::ReadFile(dir / "stdout.txt");
  }
}

}  // namespace
