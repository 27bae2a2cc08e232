#include "patch/ZipPackageWriter.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/path.h"

ZipPackageWriter::~ZipPackageWriter() {
  if (archive_) zip_discard(archive_);
}

bool ZipPackageWriter::Open(const std::string& path) {
  std::string native;
  if (!platform::ToNativePath(path, &native)) {
    error_ = "unmapped path " + path;
    return false;
  }
  int code = 0;
  archive_ = zip_open(native.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive_) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    error_ = zip_error_strerror(&error);
    zip_error_fini(&error);
    return false;
  }
  return true;
}

bool ZipPackageWriter::Added(long long index, bool deflate) {
  if (index < 0) {
    error_ = zip_strerror(archive_);
    return false;
  }
  if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               deflate ? 6 : 0) != 0) {
    error_ = zip_strerror(archive_);
    return false;
  }
  return true;
}

// Names keep their code page 936 bytes: CP437 marks them as not UTF-8, as Windows tools write them.
bool ZipPackageWriter::AddFile(const std::string& entryName, const std::string& sourcePath, bool deflate) {
  if (!archive_) return false;
  std::string native;
  if (!platform::ToNativePath(sourcePath, &native)) return false;
  zip_source_t* source = zip_source_file(archive_, native.c_str(), 0, -1);
  if (!source) {
    error_ = zip_strerror(archive_);
    return false;
  }
  zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
  if (index < 0) zip_source_free(source);
  return Added(index, deflate);
}

bool ZipPackageWriter::AddBytes(const std::string& entryName, const std::string& bytes, bool deflate) {
  if (!archive_) return false;
  // libzip drops an empty buffer without freeing it, so an empty entry gets no buffer at all.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (!copy) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  zip_source_t* source = zip_source_buffer(archive_, copy, bytes.size(), copy != nullptr);
  if (!source) {
    std::free(copy);
    error_ = zip_strerror(archive_);
    return false;
  }
  zip_int64_t index = zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
  if (index < 0) zip_source_free(source);
  return Added(index, deflate);
}

bool ZipPackageWriter::AddFolder(const std::string& entryName) {
  if (!archive_) return false;
  zip_int64_t index = zip_dir_add(archive_, entryName.c_str(), ZIP_FL_ENC_CP437);
  if (index < 0) {
    error_ = zip_strerror(archive_);
    return false;
  }
  return true;
}

bool ZipPackageWriter::Close() {
  if (!archive_) return false;
  if (zip_close(archive_) != 0) {
    error_ = zip_strerror(archive_);
    zip_discard(archive_);
    archive_ = nullptr;
    return false;
  }
  archive_ = nullptr;
  return true;
}
