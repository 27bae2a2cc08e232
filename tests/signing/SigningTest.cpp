// minisign keys and signatures made and checked with libsodium, and by Debian's minisign.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "common/signing/MinisignKeys.h"
#include "common/signing/MinisignSignature.h"
#include "support/ScratchDir.h"

namespace {

using signing::SignatureCheck;

// Single-quotes s for the shell, each embedded quote becoming '\''.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command and returns its exit status, or -1 when it ended by a signal.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// command -v succeeds only when minisign is found on PATH.
bool MinisignPresent() {
  return Shell("command -v minisign >/dev/null 2>&1") == 0;
}

class Signing : public ::testing::Test {
 protected:
  // Every test gets a fresh key pair; a failed generation stops that test before its body runs.
  void SetUp() override { ASSERT_TRUE(signing::GenerateKeyPair(&secret, &pub)); }
  // The default trusted comment has three tab-separated fields; VerifyMessage must hand it back
  // unchanged.
  std::string Sign(const std::string& message, const std::string& comment = "timestamp:1\tfile:m\thashed") {
    std::string text;
    EXPECT_TRUE(signing::SignMessage(secret, message, comment, &text));
    return text;
  }
  qmtest::ScratchDir dir;
  signing::SecretKey secret;
  signing::PublicKey pub;
};

TEST_F(Signing, ASignatureVerifiesOnlyForItsMessageCommentAndKey) {
  const std::string message = "Place=GameVersion\nRelease=1.0\n";
  const std::string text = Sign(message);
  std::string comment;
  EXPECT_EQ(signing::VerifyMessage(pub, message, text, &comment), SignatureCheck::kValid);
  EXPECT_EQ(comment, "timestamp:1\tfile:m\thashed");

  signing::SecretKey otherSecret;
  signing::PublicKey otherPublic;
  ASSERT_TRUE(signing::GenerateKeyPair(&otherSecret, &otherPublic));
  // Another key's bytes under our key id: the id check passes, so only the signature check can
  // refuse it, giving kBadSignature instead of kOtherKey.
  signing::PublicKey sameIdOtherKey = otherPublic;
  sameIdOtherKey.keyId = pub.keyId;

  std::string changedComment = text;
  // 11 is the length of "timestamp:1"; a changed trusted comment must fail, so the comment is
  // covered by the signature as well as the message.
  changedComment.replace(changedComment.find("timestamp:1"), 11, "timestamp:2");
  // "three lines" searches for the newline before the one at the end, so the substring keeps the
  // first three lines and drops the last one.
  struct Case {
    const char* name;
    signing::PublicKey key;
    std::string message, signature;
    SignatureCheck expected;
  } cases[] = {
      {"a changed byte", pub, "Place=GameVersion\nRelease=1.1\n", text, SignatureCheck::kBadSignature},
      {"one byte more", pub, message + "\n", text, SignatureCheck::kBadSignature},
      {"the trusted comment changed", pub, message, changedComment, SignatureCheck::kBadSignature},
      {"another key", otherPublic, message, text, SignatureCheck::kOtherKey},
      {"another key under the same id", sameIdOtherKey, message, text, SignatureCheck::kBadSignature},
      {"no signature", pub, message, "", SignatureCheck::kMalformed},
      {"three lines", pub, message, text.substr(0, text.rfind('\n', text.size() - 2) + 1), SignatureCheck::kMalformed},
      {"not base64", pub, message, "untrusted comment: x\n!!!\ntrusted comment: y\n!!!\n", SignatureCheck::kMalformed},
  };
  for (const Case& c : cases) {
    // nullptr asks for no trusted comment back.
    EXPECT_EQ(signing::VerifyMessage(c.key, c.message, c.signature, nullptr), c.expected) << c.name;
  }
}

TEST_F(Signing, KeysSurviveTheirFilesEncryptedOrNot) {
  std::string text, error;
  signing::SecretKey read;
  // An empty password writes an unencrypted file, and SecretKeyNeedsPassword reads that from the
  // text alone.
  ASSERT_TRUE(signing::FormatSecretKeyFile(secret, "", "plain", &text, &error)) << error;
  EXPECT_FALSE(signing::SecretKeyNeedsPassword(text));
  // Parsing an unencrypted file ignores whatever password is passed.
  ASSERT_TRUE(signing::ParseSecretKey(text, "ignored", &read, &error)) << error;
  EXPECT_EQ(read.key, secret.key);

  ASSERT_TRUE(signing::FormatSecretKeyFile(secret, "correct horse", "enc", &text, &error)) << error;
  EXPECT_TRUE(signing::SecretKeyNeedsPassword(text));
  EXPECT_FALSE(signing::ParseSecretKey(text, "wrong", &read, &error));
  // A wrong password gives this exact message, which qmpublish passes on to its users.
  EXPECT_EQ(error, "wrong password for the secret key");
  ASSERT_TRUE(signing::ParseSecretKey(text, "correct horse", &read, &error)) << error;
  EXPECT_EQ(read.key, secret.key);
  EXPECT_EQ(read.keyId, secret.keyId);

  signing::PublicKey parsed;
  ASSERT_TRUE(signing::ParsePublicKey(signing::FormatPublicKeyFile(pub), &parsed, &error)) << error;
  EXPECT_EQ(parsed.key, pub.key);
  // The single key line parses as well as the whole public key file and carries the key id.
  ASSERT_TRUE(signing::ParsePublicKey(signing::PublicKeyLine(pub), &parsed, &error)) << error;
  EXPECT_EQ(parsed.keyId, pub.keyId);
  // A base64 string this short holds no public key and is refused.
  EXPECT_FALSE(signing::ParsePublicKey("RWQ=", &parsed, &error));
}

// Both directions with Debian's minisign: it verifies what we sign with its key and ours
// (encrypted too), and we verify what it signs.
TEST_F(Signing, MinisignAndWeAcceptEachOthersKeysAndSignatures) {
  // Skips rather than fails where minisign is missing, so the rest of the suite still runs.
  if (!MinisignPresent()) GTEST_SKIP() << "minisign is not installed (scripts/setup.sh installs it)";
  const std::string message = "release manifest\nFile=...\n";
  qmtest::WriteFile(dir / "m", message);
  qmtest::WriteFile(dir / "pw", "pass word\n");

  // minisign's key, our signature.
  ASSERT_EQ(Shell("minisign -G -W -f -p " + Quote(dir / "theirs.pub") + " -s " + Quote(dir / "theirs.key") +
                  " >/dev/null 2>&1"),
            0);
  std::string error;
  signing::SecretKey theirs;
  // minisign made this key with -W, without a password, so an empty password reads it.
  ASSERT_TRUE(signing::ParseSecretKey(qmtest::ReadFile(dir / "theirs.key"), "", &theirs, &error)) << error;
  std::string text;
  ASSERT_TRUE(signing::SignMessage(theirs, message, "timestamp:5\tfile:m\thashed", &text));
  qmtest::WriteFile(dir / "m.minisig", text);
  // minisign -V looks for m.minisig next to m, the file just written with our signature.
  EXPECT_EQ(Shell("minisign -V -q -p " + Quote(dir / "theirs.pub") + " -m " + Quote(dir / "m")), 0);
  qmtest::WriteFile(dir / "m", message + "x");
  // One byte appended to the message must make minisign refuse our signature.
  EXPECT_NE(Shell("minisign -V -q -p " + Quote(dir / "theirs.pub") + " -m " + Quote(dir / "m") + " 2>/dev/null"), 0);
  qmtest::WriteFile(dir / "m", message);

  // Our keys (plain and encrypted), minisign's signature.
  for (const std::string password : {"", "pass word"}) {
    // minisign reads the password from the pw file on stdin; with the unencrypted key it does not
    // ask for one.
    SCOPED_TRACE(password.empty() ? "unencrypted" : "encrypted");
    ASSERT_TRUE(signing::FormatSecretKeyFile(secret, password, "ours", &text, &error)) << error;
    qmtest::WriteFile(dir / "ours.key", text);
    ASSERT_EQ(Shell("minisign -S -s " + Quote(dir / "ours.key") + " -m " + Quote(dir / "m") + " < " +
                    Quote(dir / "pw") + " >/dev/null 2>&1"),
              0);
    std::string comment;
    // m.minisig now holds minisign's signature made with our key, replacing the one written
    // before.
    EXPECT_EQ(signing::VerifyMessage(pub, message, qmtest::ReadFile(dir / "m.minisig"), &comment),
              SignatureCheck::kValid);
    EXPECT_NE(comment.find("file:m"), std::string::npos) << comment;
  }
  signing::PublicKey theirPublic;
  ASSERT_TRUE(signing::ParsePublicKey(qmtest::ReadFile(dir / "theirs.pub"), &theirPublic, &error)) << error;
  // The last signature was made with our key, so minisign's public key reports kOtherKey from the
  // key id.
  EXPECT_EQ(signing::VerifyMessage(theirPublic, message, qmtest::ReadFile(dir / "m.minisig"), nullptr),
            SignatureCheck::kOtherKey);
}

}  // namespace
