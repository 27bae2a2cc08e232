// A patch description (versions, packages and the files of each package), or the package list
// of a full installation. The file is deciphered in place first.
#pragma once

#include <string>
#include <vector>

#include "patch/PatchRecords.h"

class RvPatchInfo {
 public:
  RvPatchInfo() = default;
  virtual ~RvPatchInfo() = default;

  // -1 for an empty path; otherwise 0, also when the file cannot be deciphered (the
  // description then stays empty).
  int InputPatchInfoFile(const std::string& path);
  // The same for an install package list: versions and packages, no per-package file lists.
  int InputPackageInfoFile(const std::string& path);

  std::string GetVersionOld() const { return m_strVersionOld; }
  std::string GetVersionNew() const { return m_strVersionNew; }
  std::vector<PatchPackageInfo> GetPackages() const { return m_packages; }

 private:
  int Input(const std::string& path, bool withFiles);
  // A damaged description reads as empty, like one that cannot be deciphered.
  int ReadAsEmpty();

  std::string m_strVersionOld;
  std::string m_strVersionNew;
  std::vector<PatchPackageInfo> m_packages;
};
