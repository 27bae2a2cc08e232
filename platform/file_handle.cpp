#include "platform/file_handle.h"

#include <utility>

namespace platform {

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

bool FileHandle::Close() {
  FILE* file = std::exchange(file_, nullptr);
  return file == nullptr || std::fclose(file) == 0;
}

}  // namespace platform
