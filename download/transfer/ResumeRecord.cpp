/*
 * Reads and writes the resume record as lines of "key value" text. Load starts from an empty
 * record, fills it line by line, then checks everything the transfer relies on in one place before
 * answering true. Save builds the whole text first, writes it under a temporary name and moves it
 * over the real path. BytesPresent derives the bytes on disk from the size and the missing ranges.
 */
#include "download/transfer/ResumeRecord.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/file_handle.h"
#include "platform/files.h"

namespace {
// A record is a few hundred bytes; anything much larger is not one of ours.
constexpr size_t kMaxRecordBytes = 64 * 1024;
// Load refuses a record with more missing ranges than this.
constexpr size_t kMaxRanges = 256;
}  // namespace

int64_t ResumeRecord::BytesPresent() const {
  int64_t missingBytes = 0;
  // Only [next, end) of each range is missing: size 1000 with one range {0, 100, 400} gives 300
  // missing and 700 present.
  for (const Range& range : missing) missingBytes += range.end - range.next;
  return size - missingBytes;
}

bool ResumeRecord::Load(const std::string& path) {
  *this = ResumeRecord();
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) return false;
  // One byte past the limit is read so that a longer file shows up as length > kMaxRecordBytes and
  // is refused rather than cut short.
  std::string text(kMaxRecordBytes + 1, '\0');
  size_t length = std::fread(&text[0], 1, text.size(), file.get());
  if (length > kMaxRecordBytes) return false;
  text.resize(length);

  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    // A last line without a newline is still parsed.
    if (newline == std::string::npos) newline = text.size();
    std::string line = text.substr(start, newline - start);
    start = newline + 1;
    size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    // A line without a space gets an empty value; unknown keys are skipped.
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "size") {
      if (std::sscanf(value.c_str(), "%" SCNd64, &size) != 1) return false;
    } else if (key == "etag") {
      etag = value;
    } else if (key == "modified") {
      lastModified = value;
    } else if (key == "missing") {
      Range range;
      if (std::sscanf(value.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64, &range.begin, &range.next, &range.end) != 3) {
        return false;
      }
      missing.push_back(range);
    }
  }
  // Everything the transfer relies on is checked here, once.
  if (size <= 0 || !HasValidator() || missing.empty() || missing.size() > kMaxRanges) return false;
  int64_t previousEnd = 0;
  for (const Range& range : missing) {
    // Ranges must be in order and not overlap, with begin <= next <= end <= size.
    if (range.begin < previousEnd || range.next < range.begin || range.end < range.next || range.end > size) {
      return false;
    }
    previousEnd = range.end;
  }
  return true;
}

bool ResumeRecord::Save(const std::string& path) const {
  std::string text = "size " + std::to_string(size) + "\n";
  if (!etag.empty()) text += "etag " + etag + "\n";
  if (!lastModified.empty()) text += "modified " + lastModified + "\n";
  for (const Range& range : missing) {
    text += "missing " + std::to_string(range.begin) + " " + std::to_string(range.next) + " " +
            std::to_string(range.end) + "\n";
  }
  // Not synced: a record lost in a power cut only costs the bytes fetched again.
  const std::string temporary = path + "~";
  platform::FileHandle file = platform::OpenFile(temporary, "wb");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // A write error can show up only at close, so both results are checked, and the temporary file
  // is deleted so nothing partial is left.
  if (!file.Close() || !written) {
    platform::DeleteFile(temporary);
    return false;
  }
  return platform::MoveFile(temporary, path, true);
}

void ResumeRecord::Remove(const std::string& path) {
  platform::DeleteFile(path);
}
