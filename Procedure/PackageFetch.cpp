/*
 * Runs the package part of a patch or install step. LogBadEntry turns an entry status into a
 * run-log line. FetchPackages first checks every entry and reports the total size. It then walks
 * the entries in order, fetching each package that is not current and reporting progress after
 * each. Any failure ends the walk at once with the rule's result code in *failure, and packages
 * already in place stay.
 */
#include "Procedure/PackageFetch.h"

#include "Procedure/PackageList.h"
#include "Procedure/ProcedureBase.h"
#include "common/base/LaunchLog.h"
#include "patch/PackagePath.h"

namespace {

// Logs a bad entry with its line number; false for a usable one.
bool LogBadEntry(const char* source, PackageEntryStatus status, int absentLine, int shortLine) {
  // kAbsent and kTooFewFields each write their own line and stop the caller; only kOk passes.
  switch (status) {
    case PackageEntryStatus::kAbsent:
      WriteLaunchLog("FILE=%s,LINE=%d ,GetPrivateProfileString", source, absentLine);
      return true;
    case PackageEntryStatus::kTooFewFields:
      WriteLaunchLog("FILE=%s,LINE=%d ,vTemp.size()", source, shortLine);
      return true;
    case PackageEntryStatus::kOk:
      break;
  }
  return false;
}

}  // namespace

bool ProcedureBase::FetchPackages(const PackageFetchRules& rules, const std::string& descriptionPath,
                                  const std::string& folder, const std::vector<std::string>& urlPrefixes,
                                  int32_t* failure) {
  const PackageFetchRules::Lines& lines = rules.lines;
  const PackageFetchRules::Messages& messages = rules.messages;
  const int count = ReadPackageCount(descriptionPath);
  double total = 0;
  int bad = 0;
  // Every entry is checked before any download, so a broken description fails with countFailed
  // before a byte is fetched.
  if (LogBadEntry(rules.source, SumPackageSizes(descriptionPath, count, &total, &bad), lines.countAbsent,
                  lines.countShort)) {
    *failure = rules.results.countFailed;
    return false;
  }
  NotifyBytes(messages.totalSize, total);
  // The count goes in lParam, so the window learns the total before the first per-package index
  // arrives.
  Notify(messages.count, 0, count);

  double done = 0;
  for (int j = 0; j < count; ++j) {
    if (StopRequested()) {
      *failure = rules.results.cancelled;
      return false;
    }
    // The entry is read again: the description may have changed since it was counted.
    PackageEntry entry;
    if (LogBadEntry(rules.source, ReadPackageEntry(descriptionPath, j, &entry), lines.fetchAbsent, lines.fetchShort)) {
      *failure = rules.results.fetchFailed;
      return false;
    }
    // A package name is a file name inside the folder, never a path out of it.
    if (!IsContainedRelativePath(entry.name)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,unsafe package name %s", rules.source, __LINE__, entry.name.c_str());
      *failure = rules.results.fetchFailed;
      return false;
    }
    const std::string localPath = folder + "\\" + entry.name;
    std::vector<std::string> urls;
    // One URL per base prefix, in the same order. A package named p.zip is asked for as the first
    // prefix plus p.zip first.
    for (const std::string& prefix : urlPrefixes) urls.push_back(prefix + entry.name);
    FetchLabels labels(rules.source);
    labels.roundFailed = lines.roundFailed;
    labels.md5Mismatch = lines.md5Mismatch;
    labels.gaveUp = lines.gaveUp;
    // firstBaseFailed stays 0, so a failing first base writes no line for packages; only whole
    // rounds, MD5 mismatches and giving up are logged.
    const FetchRequest request(urls, localPath, entry.md5, labels);
    // A package that is already present and current skips the download but still counts in the
    // progress below. This is what lets an interrupted run resume.
    if (!PresentFileIsCurrent(request)) {
      if (messages.downloadBegin) Notify(messages.downloadBegin);
      if (!Fetch(request)) {
        *failure = rules.results.downloadFailed;
        return false;
      }
    }
    // done adds the sizes as read now, which may differ from the earlier total if the description
    // changed in between.
    done += entry.size;
    NotifyBytes(messages.downloadedSize, done);
    // j + 1, so the last package reports the same number as the count sent before the loop.
    Notify(messages.done, 0, j + 1);
  }
  return true;
}
