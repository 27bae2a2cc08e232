/*
 * Checks a fetched manifest in a fixed order (signature over the raw text, parsing, area, expiry,
 * sequence), stopping at the first failure with its reason. FileMatchesEntry then checks single
 * files against their signed entries by size and SHA-256. Because parsing comes after a valid
 * signature, unverified text never reaches ParseManifest.
 */
#include "common/signing/SignedArea.h"

#include <chrono>

#include "common/signing/FileDigest.h"
#include "common/signing/MinisignSignature.h"

namespace signing {

bool AcceptManifest(const PublicKey& key, const std::string& manifestText, const std::string& signatureText,
                    const ManifestRules& rules, ReleaseManifest* manifest, std::string* reason) {
  const SignatureCheck check = VerifyMessage(key, manifestText, signatureText, nullptr);
  if (check != SignatureCheck::kValid) {
    *reason = std::string("manifest refused: ") + SignatureCheckText(check);
    return false;
  }
  std::string error;
  if (!ParseManifest(manifestText, manifest, &error)) {
    *reason = "manifest refused: " + error;
    return false;
  }
  if (manifest->place != rules.place) {
    *reason = "manifest refused: it is signed for " + manifest->place + ", not " + rules.place;
    return false;
  }
  // Expires 0 never expires. The expiry second itself still passes: with expires 1000, now 1000 is
  // accepted and now 1001 is refused as "expired 1 s ago".
  if (manifest->expires != 0 && rules.now > manifest->expires) {
    *reason = "manifest refused: release " + manifest->release + " expired " +
              std::to_string(rules.now - manifest->expires) + " s ago (the server is not updated any more?)";
    return false;
  }
  // An equal sequence passes, so the same release can be fetched again. With lowestSequence 7,
  // sequence 7 is accepted and 6 is refused.
  if (manifest->sequence < rules.lowestSequence) {
    *reason = "manifest refused: sequence " + std::to_string(manifest->sequence) + " is below " +
              std::to_string(rules.lowestSequence) + " accepted before (an older release served again)";
    return false;
  }
  return true;
}

bool FileMatchesEntry(const std::string& path, const ManifestFile& entry, std::string* reason) {
  std::string sha256;
  // Stays -1 unless Sha256OfFile sets it.
  int64_t size = -1;
  if (!Sha256OfFile(path, &sha256, &size)) {
    *reason = "cannot read " + path;
    return false;
  }
  // The size is compared before the digest, so a length mismatch gets its own message with both
  // numbers.
  if (size != entry.size) {
    *reason = entry.path + " has " + std::to_string(size) + " bytes, signed " + std::to_string(entry.size);
    return false;
  }
  if (sha256 != entry.sha256) {
    *reason = entry.path + " does not match its signed SHA-256";
    return false;
  }
  return true;
}

int64_t SecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace signing
