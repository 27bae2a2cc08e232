// Digests of files and texts for signed releases: SHA-256 (what a manifest names for every file)
// and BLAKE2b-512 (what a prehashed minisign signature signs).
#pragma once

#include <cstdint>
#include <string>

namespace signing {

constexpr size_t kSha256HexLength = 64;

// Lower-case hexadecimal SHA-256 of a file (path in the system's code page) and its size; false
// when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string* hex, int64_t* size);
std::string Sha256OfText(const std::string& bytes);

// The 64-byte BLAKE2b digest of a text, as minisign prehashes a message.
std::string Blake2b512(const std::string& bytes);

}  // namespace signing
