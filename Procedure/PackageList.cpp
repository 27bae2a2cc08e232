/*
 * Reads the package entries of a description through the profile functions; SumPackageSizes reuses
 * ReadPackageEntry for each index.
 */
#include "Procedure/PackageList.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/base/TextHelpers.h"
#include "platform/profile.h"

int ReadPackageCount(const std::string& descriptionPath) {
  return platform::GetProfileInt("Packages", "PackageNum", 0, descriptionPath);
}

PackageEntryStatus ReadPackageEntry(const std::string& descriptionPath, int index, PackageEntry* entry) {
  char key[32];
  std::snprintf(key, sizeof key, "Package%d", index);
  // Reads at most 260 characters; an empty result is treated as an absent key.
  std::string value = platform::GetProfileString("Packages", key, "", descriptionPath, 260);
  if (value.empty()) return PackageEntryStatus::kAbsent;
  std::vector<std::string> pieces;
  if (SplitCommaList(value, pieces) < 4) return PackageEntryStatus::kTooFewFields;
  entry->name = pieces[0];
  // atof gives 0 for a size field that is not a number, so such a package adds nothing to the
  // sizes.
  entry->size = std::atof(pieces[2].c_str());
  entry->md5 = pieces[3];
  return PackageEntryStatus::kOk;
}

PackageEntryStatus SumPackageSizes(const std::string& descriptionPath, int count, double* total, int* badIndex) {
  *total = 0;
  // A count of 0 or less runs no iteration and returns kOk with a total of 0.
  for (int j = 0; j < count; ++j) {
    PackageEntry entry;
    PackageEntryStatus status = ReadPackageEntry(descriptionPath, j, &entry);
    if (status != PackageEntryStatus::kOk) {
      *badIndex = j;
      return status;
    }
    *total += entry.size;
  }
  return PackageEntryStatus::kOk;
}
