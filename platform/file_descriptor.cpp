#include "platform/file_descriptor.h"

#include <unistd.h>

#include <utility>

namespace platform {

FileDescriptor::~FileDescriptor() {
  Close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

bool FileDescriptor::Close() {
  const int fd = std::exchange(m_fd, -1);
  // Linux releases the descriptor even when close reports an error: it is never closed twice.
  return fd < 0 || ::close(fd) == 0;
}

}  // namespace platform
