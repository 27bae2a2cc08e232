/*
 * Writes and checks minisign detached signatures. SignMessage signs the BLAKE2b-512 of the
 * message, then signs that signature followed by the trusted comment. VerifyMessage splits the
 * text into lines, decodes the two base64 lines, compares key ids and repeats both verifications.
 * The trusted comment is covered by the signatures; the untrusted comment line is only required to
 * start with its prefix.
 */
#include "common/signing/MinisignSignature.h"

#include <sodium.h>

#include <vector>

#include "common/signing/Base64.h"
#include "common/signing/FileDigest.h"
#include "common/signing/Sodium.h"

namespace signing {
namespace {

// The block prefix marks the variant: "ED" signs the BLAKE2b-512 prehash, "Ed" signs the raw
// message.
const char kPrehashed[] = "ED";
const char kLegacy[] = "Ed";
const char kUntrusted[] = "untrusted comment: ";
const char kTrusted[] = "trusted comment: ";
constexpr size_t kSignatureBytes = crypto_sign_BYTES;

std::string Sign(const SecretKey& key, const std::string& bytes) {
  unsigned char signature[kSignatureBytes];
  // key.key must be libsodium's 64-byte secret key.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       reinterpret_cast<const unsigned char*>(key.key.data()));
  return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

bool Verify(const PublicKey& key, const std::string& bytes, const std::string& signature) {
  // VerifyMessage makes sure the signature holds exactly 64 bytes before calling this.
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                     reinterpret_cast<const unsigned char*>(key.key.data())) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Carriage returns are stripped so that CRLF text verifies; a final newline produces no empty
    // last line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool SignMessage(const SecretKey& key, const std::string& message, const std::string& trustedComment,
                 std::string* signatureText) {
  if (!SodiumReady()) return false;
  const std::string signature = Sign(key, Blake2b512(message));
  // Because the signature is signed together with the comment, an edited trusted comment fails
  // even when the message signature still holds.
  const std::string global = Sign(key, signature + trustedComment);
  *signatureText = std::string(kUntrusted) + "signature from qmpublish secret key\n" +
                   ToBase64(std::string(kPrehashed, 2) + key.keyId + signature) + "\n" + kTrusted + trustedComment +
                   "\n" + ToBase64(global) + "\n";
  return true;
}

SignatureCheck VerifyMessage(const PublicKey& key, const std::string& message, const std::string& signatureText,
                             std::string* trustedComment) {
  // A failure to initialise is reported as a bad signature, not as malformed text.
  if (!SodiumReady()) return SignatureCheck::kBadSignature;
  const std::vector<std::string> lines = Lines(signatureText);
  // Lines after the fourth are ignored.
  if (lines.size() < 4 || lines[0].compare(0, sizeof kUntrusted - 1, kUntrusted) != 0 ||
      lines[2].compare(0, sizeof kTrusted - 1, kTrusted) != 0) {
    return SignatureCheck::kMalformed;
  }
  std::string block, global;
  // The block is 2 + 8 + 64 = 74 bytes; the global signature is 64.
  if (!FromBase64(lines[1], &block) || block.size() != 2 + kKeyIdBytes + kSignatureBytes ||
      !FromBase64(lines[3], &global) || global.size() != kSignatureBytes) {
    return SignatureCheck::kMalformed;
  }
  const bool prehashed = block.compare(0, 2, kPrehashed) == 0;
  if (!prehashed && block.compare(0, 2, kLegacy) != 0) return SignatureCheck::kMalformed;
  // Checked before any verification, so a signature made with another key is reported separately
  // from one that fails to verify.
  if (block.compare(2, kKeyIdBytes, key.keyId) != 0) return SignatureCheck::kOtherKey;
  const std::string signature = block.substr(2 + kKeyIdBytes);
  // Everything after "trusted comment: ", exactly as it was signed.
  const std::string comment = lines[2].substr(sizeof kTrusted - 1);
  // Both signatures must verify.
  if (!Verify(key, prehashed ? Blake2b512(message) : message, signature) || !Verify(key, signature + comment, global)) {
    return SignatureCheck::kBadSignature;
  }
  // Optional; filled only on success.
  if (trustedComment) *trustedComment = comment;
  return SignatureCheck::kValid;
}

const char* SignatureCheckText(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::kValid:
      return "valid";
    case SignatureCheck::kMalformed:
      return "not a minisign signature";
    case SignatureCheck::kOtherKey:
      return "signed with another key";
    case SignatureCheck::kBadSignature:
      return "signature does not verify";
  }
  return "unknown";
}

}  // namespace signing
