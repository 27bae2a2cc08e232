// What a launcher with a built-in public key accepts of a server area: a manifest whose
// signature verifies with that key, that names the area it was fetched for, that has not
// expired and whose sequence is not below the highest one accepted before; and then only files
// that the manifest names, with exactly their signed size and SHA-256.
#pragma once

#include <cstdint>
#include <string>

#include "common/signing/MinisignKeys.h"
#include "common/signing/ReleaseManifest.h"

namespace signing {

struct ManifestRules {
  std::string place;            // the area the manifest was fetched for
  int64_t now = 0;              // seconds since 1970 UTC
  uint64_t lowestSequence = 0;  // the highest sequence accepted before
};

// False with the reason (for the run log) when the manifest is refused.
bool AcceptManifest(const PublicKey& key, const std::string& manifestText, const std::string& signatureText,
                    const ManifestRules& rules, ReleaseManifest* manifest, std::string* reason);

// False with the reason when the file at path (system code page) is not the signed one.
bool FileMatchesEntry(const std::string& path, const ManifestFile& entry, std::string* reason);

// Seconds since 1970 UTC, now.
int64_t SecondsNow();

}  // namespace signing
