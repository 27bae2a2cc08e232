// The one way a file is placed on disk: its new bytes go to a temporary file beside the target
// ("<target>.qmplace~"), which is flushed and synced to the disk; the temporary file is then
// renamed over the target, and the folder is synced so that the new name lasts as well. A
// reader therefore sees the old file or the whole new one, also after a crash or a power cut.
// A placement that fails leaves the old target as it was and no temporary file behind. A
// read-only target is refused (EACCES), as the system refuses to overwrite one. A target that is
// a symbolic link is replaced by the new file; nothing is ever written through a link.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/file_handle.h"

namespace platform {

class FilePlacement {
 public:
  FilePlacement() = default;
  // A placement that was not finished is abandoned.
  ~FilePlacement();
  FilePlacement(const FilePlacement&) = delete;
  FilePlacement& operator=(const FilePlacement&) = delete;

  // Starts placing a file at a system path: creates the temporary file. False (errno set) when
  // the target is read-only or a folder, or the temporary file cannot be made.
  bool Begin(const std::string& target);
  // The same for a path already in the OS's form (files the platform itself names).
  bool BeginNative(const std::string& nativeTarget);
  // The temporary file, to write the new content into; null before Begin.
  FILE* File() const { return m_file.get(); }
  // The permission bits the placed file gets; without this call those of any new file.
  bool SetPermissions(unsigned mode);
  // Syncs the new content, renames it over the target and syncs the folder. False (errno set)
  // when a step fails; the temporary file is gone then, and the target is as it was unless only
  // the folder's sync failed.
  bool Finish();
  // Drops the new content: the temporary file is removed, the target stays as it was.
  void Abandon();

 private:
  FileHandle m_file;
  std::string m_temp;  // OS paths
  std::string m_target;
};

// Places exactly these bytes as the whole content of a file (system path).
bool PlaceFile(const std::string& target, const void* bytes, size_t length);

// Places a finished file written elsewhere on the same file system (a download's staging file):
// the file is synced, renamed over the target and the target's folder synced. False (errno set)
// when the target is read-only or a folder, or the rename is refused (EXDEV: another file
// system, where the caller copies instead); the file then stays where it is.
bool MoveFileIntoPlace(const std::string& from, const std::string& target);

}  // namespace platform
