// An open file descriptor with exactly one owner, closed when its owner goes; the descriptor
// counterpart of FileHandle for the calls that work on descriptors (sendfile, flock, pipes).
#pragma once

namespace platform {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes the descriptor (which may be negative: an open that failed).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes the descriptor now. False when the close failed (errno tells why); true when it
  // succeeded or nothing was open.
  bool Close();

 private:
  int fd_ = -1;
};

}  // namespace platform
