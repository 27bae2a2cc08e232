/*
 * Writes and reads the text form of a release manifest: key=value lines for place, release,
 * sequence, expiry and file count, then one File line per file with its SHA-256, size and path.
 * ParseManifest fills a local copy and hands it over only after every line, each required key and
 * the file count have passed their checks, so a failed parse leaves the caller's manifest
 * unchanged.
 */
#include "common/signing/ReleaseManifest.h"

#include <cerrno>
#include <cstdlib>
#include <set>

#include "common/signing/FileDigest.h"

namespace signing {
namespace {

bool ReadUnsigned(const std::string& text, uint64_t* value) {
  // Digits only, with no sign or blanks, and at most 19 of them, so the value stays below 10^19
  // and fits in 64 bits.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
  *value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool IsHex64(const std::string& text) {
  // Lower case only, matching the hex that the digest functions produce.
  return text.size() == kSha256HexLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool ParseFile(const std::string& value, ManifestFile* file) {
  // The format is "sha size path"; the path is everything after the second space and may contain
  // spaces, so "<64 hex> 1024 data/a b.pak" gives the path "data/a b.pak".
  size_t first = value.find(' ');
  if (first == std::string::npos) return false;
  size_t second = value.find(' ', first + 1);
  if (second == std::string::npos) return false;
  uint64_t size = 0;
  file->sha256 = value.substr(0, first);
  file->path = value.substr(second + 1);
  if (!IsHex64(file->sha256) || !ReadUnsigned(value.substr(first + 1, second - first - 1), &size) ||
      file->path.empty()) {
    return false;
  }
  file->size = static_cast<int64_t>(size);
  return true;
}

}  // namespace

const ManifestFile* ReleaseManifest::Find(const std::string& path) const {
  for (const ManifestFile& file : files) {
    // An exact byte comparison; ParseManifest keeps paths unique, so at most one entry matches.
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::string FormatManifest(const ReleaseManifest& manifest) {
  // FileCount is taken from the list itself; ParseManifest accepts the keys in any order.
  std::string text =
      "Place=" + manifest.place + "\nRelease=" + manifest.release + "\nSequence=" + std::to_string(manifest.sequence) +
      "\nExpires=" + std::to_string(manifest.expires) + "\nFileCount=" + std::to_string(manifest.files.size()) + "\n";
  for (const ManifestFile& file : manifest.files) {
    text += "File=" + file.sha256 + " " + std::to_string(file.size) + " " + file.path + "\n";
  }
  return text;
}

bool ParseManifest(const std::string& text, ReleaseManifest* manifest, std::string* error) {
  ReleaseManifest parsed;
  std::set<std::string> seen, paths;
  uint64_t count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Blank lines are skipped; lines end at '\n' only, so a '\r' stays in the value.
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      *error = "manifest line without '=': " + line;
      return false;
    }
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    // File may repeat; every other key, known or not, may appear only once.
    if (key != "File" && !seen.insert(key).second) {
      *error = "manifest names " + key + " twice";
      return false;
    }
    uint64_t number = 0;
    if (key == "Place") {
      parsed.place = value;
    } else if (key == "Release") {
      parsed.release = value;
    } else if (key == "Sequence" && ReadUnsigned(value, &number)) {
      parsed.sequence = number;
    } else if (key == "Expires" && ReadUnsigned(value, &number)) {
      parsed.expires = static_cast<int64_t>(number);
    } else if (key == "FileCount" && ReadUnsigned(value, &count)) {
    } else if (key == "File") {
      ManifestFile file;
      if (!ParseFile(value, &file)) {
        *error = "malformed manifest entry: " + value;
        return false;
      }
      // Entries with the same path are refused, which keeps Find unambiguous.
      if (!paths.insert(file.path).second) {
        *error = "manifest names " + file.path + " twice";
        return false;
      }
      parsed.files.push_back(file);
    } else {
      *error = "malformed manifest line: " + line;
      return false;
    }
  }
  for (const char* required : {"Place", "Release", "Sequence", "Expires", "FileCount"}) {
    if (!seen.count(required)) {
      *error = std::string("manifest without ") + required;
      return false;
    }
  }
  // Example: FileCount=3 with two File lines fails with "manifest names 2 files, not 3".
  if (count != parsed.files.size()) {
    *error = "manifest names " + std::to_string(parsed.files.size()) + " files, not " + std::to_string(count);
    return false;
  }
  *manifest = parsed;
  return true;
}

}  // namespace signing
