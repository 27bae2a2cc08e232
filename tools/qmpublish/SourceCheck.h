// Every reason a release folder cannot be published as it stands, found in one walk, so that the
// publisher can fix all names at once: names code page 936 cannot write, names holding
// characters the launcher's file list cannot carry, entries that are not files or folders, and
// files too large for the file list.
#pragma once

#include <string>
#include <vector>

namespace qmpublish {

struct SourceSummary {
  int files = 0;
  int64_t bytes = 0;
};

// The problems (one line each, paths in UTF-8 relative to folder); empty when none. The top-level
// GameInfo.ini is not counted: the tool writes its own.
std::vector<std::string> CheckSourceFolder(const std::string& folder, SourceSummary* summary);

}  // namespace qmpublish
