// The "[Packages]" section of an install or patch description, read with the profile functions.
#pragma once

#include <string>

struct PackageEntry {
  std::string name;
  double size = 0;
  std::string md5;
};

enum class PackageEntryStatus { kOk, kAbsent, kTooFewFields };

int ReadPackageCount(const std::string& descriptionPath);
// "Package%d" split at commas: name, file count, size, MD5 (further fields ignored).
PackageEntryStatus ReadPackageEntry(const std::string& descriptionPath, int index, PackageEntry* entry);

// Adds up the sizes of packages 0 … count-1. On a bad entry, stops with its status and index.
PackageEntryStatus SumPackageSizes(const std::string& descriptionPath, int count, double* total, int* badIndex);
