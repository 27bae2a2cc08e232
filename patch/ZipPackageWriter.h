// Writes zip packages as the launcher reads them: entry names are the system's relative paths
// (code page 936 bytes, "/" separators), stored without compression or deflated.
#pragma once

#include <string>

struct zip;

class ZipPackageWriter {
 public:
  ZipPackageWriter() = default;
  ~ZipPackageWriter();
  ZipPackageWriter(const ZipPackageWriter&) = delete;
  ZipPackageWriter& operator=(const ZipPackageWriter&) = delete;

  // Starts a new archive at path (a system path), replacing any file there.
  bool Open(const std::string& path);
  // Adds a file read from sourcePath when the archive is closed.
  bool AddFile(const std::string& entryName, const std::string& sourcePath, bool deflate);
  bool AddBytes(const std::string& entryName, const std::string& bytes, bool deflate);
  bool AddFolder(const std::string& entryName);
  // Writes the archive; false when anything failed.
  bool Close();
  const std::string& Error() const { return m_error; }

 private:
  bool Added(long long index, bool deflate);
  zip* m_archive = nullptr;
  std::string m_error;
};
