// What the checksum classes share: streaming a file in chunks and the hexadecimal coding.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace checksum_support {

// Feeds the whole file to consume in chunks of up to 1 MiB, through one buffer per thread that
// is reused from call to call. False for an empty or missing path, a file that cannot be opened
// (a folder, no permission) or a read error; consume may then have seen part of the file.
// With readAhead a big file is read on a second thread while consume digests the piece before:
// worth it for a digest slower than the copy out of the page cache (MD5, SHA-1), not for CRC-32,
// which then only loses the piece's place in the core's cache.
bool StreamFile(const std::string& path, const std::function<void(const unsigned char*, size_t)>& consume,
                bool readAhead = false);

// Appends two hexadecimal digits per byte, no separators.
void AppendHex(const unsigned char* bytes, size_t size, bool upperCase, std::string& hex);

// Decodes hexadecimal digits (either case) into bytes; characters that are not digits are skipped.
std::string DecodeHex(const std::string& hex);

// The raw digest behind a hexadecimal file digest: false when the text decodes to nothing or to
// more than digestSize bytes.
bool DecodeDigest(const std::string& hex, size_t digestSize, unsigned char* digest);

}  // namespace checksum_support
