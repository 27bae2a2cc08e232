// The package fetch shared by the full install and the patch step: count the packages a
// description lists and add up their sizes, then bring every package into the folder (one already
// there with the right MD5 counts as done at once, so an interrupted run resumes), reporting the
// progress to the main window. What differs between the two procedures is given here.
#pragma once

#include <cstdint>

struct PackageFetchRules {
  const char* source;  // the procedure's name in the run log
  // Line numbers of the run-log lines.
  struct Lines {
    int countAbsent;  // "GetPrivateProfileString": an entry is absent while counting
    int countShort;   // "vTemp.size()": an entry has fewer than four fields while counting
    int fetchAbsent;  // the same two while fetching
    int fetchShort;
    int roundFailed;  // the FetchLabels of a package download
    int md5Mismatch;
    int gaveUp;
  } lines;
  // The run's results.
  struct Results {
    int32_t cancelled;       // the stop event was signalled before a package
    int32_t countFailed;     // a bad entry while counting
    int32_t fetchFailed;     // a bad entry (or a name that leaves the folder) while fetching
    int32_t downloadFailed;  // no download of a package matched its MD5
  } results;
  // The notifications to the main window.
  struct Messages {
    uint32_t totalSize;       // the sum of the sizes, as "%lf" text
    uint32_t count;           // the number of packages
    uint32_t downloadBegin;   // before a package is downloaded; 0 for none
    uint32_t downloadedSize;  // the bytes done, as "%lf" text
    uint32_t done;            // the 1-based index of the package in place
  } messages;
};
