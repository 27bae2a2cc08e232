// An open stdio stream with exactly one owner. The stream is closed when its owner goes, on
// whatever path that happens; a file being written is closed with Close() instead, whose answer
// says whether the buffered bytes reached the file (a full disk shows only there).
#pragma once

#include <cstdio>

namespace platform {

class FileHandle {
 public:
  FileHandle() = default;
  // Takes the stream (which may be null: an open that failed).
  explicit FileHandle(FILE* file) : file_(file) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  // Closes the stream now. False when the close failed (errno tells why); true when it
  // succeeded or nothing was open.
  bool Close();

 private:
  FILE* file_ = nullptr;
};

}  // namespace platform
