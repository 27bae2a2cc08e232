// qmpublish keygen, sign, verify and the signing options of release and launcher, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/signing/ReleaseManifest.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

// Wraps s in single quotes for the shell and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s' and reaches qmpublish as one argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Each test gets its own scratch directory; out and err hold the standard output and error of the
// latest Run, replaced on every call.
class QmpublishSigning : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  std::string out, err;

  // Runs without a controlling terminal, so that a password prompt fails instead of waiting.
  int Run(const std::vector<std::string>& args, const std::string& environment = "") {
    // environment is prefixed as given, so callers pass "NAME=value " with its trailing space and
    // quote the value themselves; setsid -w waits for the child so its exit status comes back.
    std::string command = environment + "setsid -w " + Quote(qmtest::BinDir() + "/qmpublish");
    for (const std::string& a : args) command += " " + Quote(a);
    // Output goes to files in the scratch directory and is read back only after the command has
    // ended.
    command += " </dev/null >" + Quote(dir / "out.txt") + " 2>" + Quote(dir / "err.txt");
    int status = std::system(command.c_str());
    out = qmtest::ReadFile(dir / "out.txt");
    err = qmtest::ReadFile(dir / "err.txt");
    // A run ended by a signal gives -1, which matches none of the expected exit codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Root() const { return dir / "root"; }
  // Reads the manifest qmpublish wrote for one area under the root; a parse failure marks the test
  // failed but a value is still returned.
  uint64_t Sequence(const std::string& area) {
    signing::ReleaseManifest manifest;
    std::string error;
    EXPECT_TRUE(signing::ParseManifest(qmtest::ReadFile(Root() + "/" + area + "/release.manifest"), &manifest, &error))
        << error;
    return manifest.sequence;
  }
};

TEST_F(QmpublishSigning, KeygenWritesAPairAndNeverOverwritesIt) {
  ASSERT_EQ(Run({"keygen", "-o", dir / "k", "--no-password"}), 0) << err;
  // rfind at position 0 is a prefix test: the public key file must start with minisign's untrusted
  // comment line.
  EXPECT_EQ(qmtest::ReadFile(dir / "k/qmpublish.pub").rfind("untrusted comment: minisign public key ", 0), 0u);
  // The secret key file must grant no permissions to the group.
  EXPECT_EQ(fs::status(dir / "k/qmpublish.key").permissions() & fs::perms::group_all, fs::perms::none);
  // keygen prints the public key as an environment assignment for the launcher build.
  EXPECT_NE(out.find("QM_UPDATE_PUBLIC_KEY=RW"), std::string::npos) << out;
  const std::string secret = qmtest::ReadFile(dir / "k/qmpublish.key");
  // A second keygen into the same directory exits 1 and the secret key file keeps its bytes.
  EXPECT_EQ(Run({"keygen", "-o", dir / "k", "--no-password"}), 1);
  EXPECT_EQ(qmtest::ReadFile(dir / "k/qmpublish.key"), secret);
  // Without a terminal and without a password file there is no password to encrypt with.
  EXPECT_EQ(Run({"keygen", "-o", dir / "k2"}), 1);
  // With stdin on /dev/null and no session terminal the password prompt cannot run, so keygen
  // refuses and names both options.
  EXPECT_NE(err.find("--password-file or --no-password"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "k2/qmpublish.key"));
}

TEST_F(QmpublishSigning, ReleasesAreSignedWithGrowingSequencesAndVerified) {
  qmtest::WriteFile(dir / "pw", "s3cret\n");
  ASSERT_EQ(Run({"keygen", "-o", dir / "k", "--password-file", dir / "pw"}), 0) << err;
  const std::string key = dir / "k/qmpublish.key", pub = dir / "k/qmpublish.pub";
  qmtest::WriteFile(dir / "v1/client/a.txt", "one");
  qmtest::WriteFile(dir / "v2/client/a.txt", "two");
  qmtest::WriteFile(dir / "launcher/QMLauncher.exe", "launcher");

  // An encrypted key needs its password before anything is published.
  EXPECT_EQ(Run({"release", dir / "v1", "--version", "1.0", "--root", Root(), "--sign-key", key}), 1);
  // The refusal comes before publishing: no GameVersion area is created.
  EXPECT_NE(err.find("give --sign-key-password-file or run on a terminal"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Root() + "/GameVersion"));
  qmtest::WriteFile(dir / "wrong", "nope\n");
  EXPECT_EQ(Run({"release", dir / "v1", "--version", "1.0", "--root", Root(), "--sign-key", key,
                 "--sign-key-password-file", dir / "wrong"}),
            1);
  EXPECT_NE(err.find("wrong password"), std::string::npos) << err;

  // Two game releases into the same root, both signed; the second must give each area a sequence
  // one higher.
  for (const char* version : {"1.0", "2.0"}) {
    const std::string source = dir / (std::string(version) == "1.0" ? "v1" : "v2");
    ASSERT_EQ(Run({"release", source, "--version", version, "--root", Root(), "--init", "--sign-key", key,
                   "--sign-key-password-file", dir / "pw", "--expires", "30d"}),
              0)
        << err;
  }
  // A key named by QM_SIGN_KEY_FILE still needs --sign-key-password-file when it is encrypted,
  // exit 1.
  ASSERT_EQ(Run({"launcher", dir / "launcher", "--version", "5", "--root", Root()},
                "QM_SIGN_KEY_FILE=" + Quote(dir / "k/qmpublish.key") + " "),
            1)
      << "an encrypted key from the environment still needs its password";
  ASSERT_EQ(
      Run({"launcher", dir / "launcher", "--version", "5", "--root", Root(), "--sign-key-password-file", dir / "pw"},
          "QM_SIGN_KEY_FILE=" + Quote(key) + " "),
      0)
      << err;
  // Each area counts its own signings: two game releases bring GameVersion and AutoPatch to 2, the
  // one launcher release brings LauncherVersion to 1.
  EXPECT_EQ(Sequence("GameVersion"), 2u);
  EXPECT_EQ(Sequence("AutoPatch"), 2u);
  EXPECT_EQ(Sequence("LauncherVersion"), 1u);
  ASSERT_EQ(Run({"verify", Root(), "--public-key", pub}), 0) << err;

  // What verify finds.
  qmtest::WriteFile(Root() + "/GameVersion/Game_2.0/extra.txt", "not signed");
  // "launcheR" has the same eight bytes as "launcher", so the size still matches and only the
  // SHA-256 check can catch the change.
  qmtest::WriteFile(Root() + "/LauncherVersion/Launcher_5/QMLauncher.exe", "launcheR");
  EXPECT_EQ(Run({"verify", Root(), "--public-key", pub}), 1);
  EXPECT_NE(out.find("GameVersion: Game_2.0/extra.txt is not in the signed manifest"), std::string::npos) << out;
  EXPECT_NE(out.find("LauncherVersion: Launcher_5/QMLauncher.exe does not match its signed SHA-256"), std::string::npos)
      << out;

  // sign re-signs the root as it stands; another key's public half refuses every area.
  ASSERT_EQ(Run({"sign", Root(), "--sign-key", key, "--sign-key-password-file", dir / "pw"}), 0) << err;
  // sign without --sequence moves GameVersion from 2 to 3.
  EXPECT_EQ(Sequence("GameVersion"), 3u);
  ASSERT_EQ(Run({"sign", Root(), "--sign-key", key, "--sign-key-password-file", dir / "pw", "--sequence", "100"}), 0)
      << err;
  // --sequence 100 sets every area to 100, LauncherVersion included although it stood lower.
  EXPECT_EQ(Sequence("GameVersion"), 100u);
  EXPECT_EQ(Sequence("LauncherVersion"), 100u);
  EXPECT_EQ(Run({"verify", Root(), "--public-key", pub}), 0) << err;
  ASSERT_EQ(Run({"keygen", "-o", dir / "other", "--no-password"}), 0);
  EXPECT_EQ(Run({"verify", Root(), "--public-key", dir / "other/qmpublish.pub"}), 1);
  // A public key from another pair refuses each area, reported as signed with another key.
  EXPECT_NE(out.find("AutoPatch: manifest refused: signed with another key"), std::string::npos) << out;
}

TEST_F(QmpublishSigning, BadSigningOptionsAreUsageErrors) {
  ASSERT_EQ(Run({"keygen", "-o", dir / "k", "--no-password"}), 0) << err;
  qmtest::WriteFile(dir / "c/a.txt", "a");
  const std::string key = dir / "k/qmpublish.key";
  // Exit 2 marks a usage error found in the options; "holds none of" exits 1 because the options
  // are valid and only the directory, which has no areas, fails. A zero duration such as 0d is
  // refused like 30x.
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* message;
  } cases[] = {
      {{"sign", Root(), "--sign-key", key, "--expires", "30x"}, 2, "--expires takes a duration"},
      {{"sign", Root(), "--sign-key", key, "--expires", "0d"}, 2, "--expires takes a duration"},
      {{"sign", Root()}, 2, "no key"},
      {{"sign", Root(), "--sign-key", key, "--sequence", "-1"}, 2, "--sequence takes a whole number"},
      {{"sign", dir / "c", "--sign-key", key}, 1, "holds none of"},
      {{"release", dir / "c", "--version", "1", "--root", Root(), "--expires", "1d"}, 2, "need --sign-key"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.exit) << c.args[0] << " " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
