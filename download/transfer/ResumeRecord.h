// What an interrupted transfer leaves beside its staging file so that the next one can continue
// where it stopped: the file's size and validator as the server gave them, and the byte ranges
// still missing. Kept as "<staging file>.resume", a few lines of text:
//
//   size 314572800
//   etag "5f3a-12c00000"
//   modified Sat, 12 Dec 2026 10:00:00 GMT
//   missing 0 1048576 39321600      (begin, next byte to write, end: [next, end) is missing)
//
// The record only ever claims bytes that were written before it was saved; a kill loses at most
// the progress since the last save, which is fetched again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ResumeRecord {
  struct Range {
    int64_t begin = 0;
    int64_t next = 0;  // [begin, next) is on disk
    int64_t end = 0;
  };
  int64_t size = -1;
  std::string etag;
  std::string lastModified;
  std::vector<Range> missing;  // in order, not overlapping, inside [0, size)

  // The record of a staging file.
  static std::string PathFor(const std::string& stagingFile) { return stagingFile + ".resume"; }

  bool HasValidator() const { return !etag.empty() || !lastModified.empty(); }
  // Bytes already on disk by this record.
  int64_t BytesPresent() const;
  // Reads a record; false when it is missing or not a usable record (then nothing is resumed).
  bool Load(const std::string& path);
  // Writes it whole under a temporary name and renames it over path.
  bool Save(const std::string& path) const;
  static void Remove(const std::string& path);
};
