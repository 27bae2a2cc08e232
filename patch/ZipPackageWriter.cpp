/*
 * Builds a zip archive through libzip. Open creates the file, each Add call queues an entry whose
 * bytes libzip reads only when Close writes the archive, and Close or the destructor releases the
 * handle. m_archive is the state all methods share: null before Open and after Close, and every
 * Add refuses while it is null. Errors reported by libzip leave its message in m_error. Added is
 * the common tail of both Add calls: it turns a negative index into a failure and sets the entry's
 * compression.
 */
#include "patch/ZipPackageWriter.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/path.h"

ZipPackageWriter::~ZipPackageWriter() {
  // An archive that was never closed is dropped here without being written.
  if (m_archive) zip_discard(m_archive);
}

bool ZipPackageWriter::Open(const std::string& path) {
  std::string native;
  if (!platform::ToNativePath(path, &native)) {
    m_error = "unmapped path " + path;
    return false;
  }
  int code = 0;
  // ZIP_TRUNCATE makes an existing file start empty instead of being opened for change.
  m_archive = zip_open(native.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!m_archive) {
    zip_error_t error;
    // zip_open gives only an error code, so it is wrapped in a zip_error_t to get its text, then
    // released.
    zip_error_init_with_code(&error, code);
    m_error = zip_error_strerror(&error);
    zip_error_fini(&error);
    return false;
  }
  return true;
}

bool ZipPackageWriter::Added(long long index, bool deflate) {
  if (index < 0) {
    m_error = zip_strerror(m_archive);
    return false;
  }
  // Level 6 applies to deflate; store takes no level, so 0 is passed.
  if (zip_set_file_compression(m_archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                               deflate ? 6 : 0) != 0) {
    m_error = zip_strerror(m_archive);
    return false;
  }
  return true;
}

// Names keep their code page 936 bytes: CP437 marks them as not UTF-8, as Windows tools write them.
bool ZipPackageWriter::AddFile(const std::string& entryName, const std::string& sourcePath, bool deflate) {
  if (!m_archive) return false;
  std::string native;
  if (!platform::ToNativePath(sourcePath, &native)) return false;
  // Start 0 and length -1 take the whole file, read at Close, so the file must still exist then.
  zip_source_t* source = zip_source_file(m_archive, native.c_str(), 0, -1);
  if (!source) {
    m_error = zip_strerror(m_archive);
    return false;
  }
  // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing, so the last add of a
  // name wins.
  zip_int64_t index = zip_file_add(m_archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
  // A source that zip_file_add refused still belongs to the caller and must be freed here; an
  // added one belongs to the archive.
  if (index < 0) zip_source_free(source);
  return Added(index, deflate);
}

bool ZipPackageWriter::AddBytes(const std::string& entryName, const std::string& bytes, bool deflate) {
  if (!m_archive) return false;
  // libzip drops an empty buffer without freeing it, so an empty entry gets no buffer at all.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (!copy) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  // The last argument lets libzip free the copy, and only when there is one.
  zip_source_t* source = zip_source_buffer(m_archive, copy, bytes.size(), copy != nullptr);
  if (!source) {
    std::free(copy);
    m_error = zip_strerror(m_archive);
    return false;
  }
  zip_int64_t index = zip_file_add(m_archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
  if (index < 0) zip_source_free(source);
  return Added(index, deflate);
}

bool ZipPackageWriter::AddFolder(const std::string& entryName) {
  if (!m_archive) return false;
  zip_int64_t index = zip_dir_add(m_archive, entryName.c_str(), ZIP_FL_ENC_CP437);
  if (index < 0) {
    m_error = zip_strerror(m_archive);
    return false;
  }
  return true;
}

bool ZipPackageWriter::Close() {
  if (!m_archive) return false;
  if (zip_close(m_archive) != 0) {
    m_error = zip_strerror(m_archive);
    // zip_close leaves the archive open when it fails, so it is discarded and cleared here, and
    // the destructor does not discard it a second time.
    zip_discard(m_archive);
    m_archive = nullptr;
    return false;
  }
  m_archive = nullptr;
  return true;
}
