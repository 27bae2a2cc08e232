#include "platform/file_descriptor.h"

#include <unistd.h>

#include <utility>

namespace platform {

FileDescriptor::~FileDescriptor() { Close(); }

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileDescriptor::Close() {
  const int fd = std::exchange(fd_, -1);
  // Linux releases the descriptor even when close reports an error: it is never closed twice.
  return fd < 0 || ::close(fd) == 0;
}

}  // namespace platform
