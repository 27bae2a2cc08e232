/*
 * Walks a release folder recursively. It checks every entry's name with CheckName and counts
 * regular files and their bytes into a SourceSummary. Problems accumulate and never stop the walk.
 * A name reports only its first fault. A folder that cannot be listed, or lies beyond kMaxDepth,
 * adds one line and its contents are skipped.
 */
#include "tools/qmpublish/SourceCheck.h"

#include <cstdint>
#include <filesystem>

#include "platform/codepage.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// Folders are followed through links, so a link to an ancestor would recurse without end; deeper
// folders are reported instead.
constexpr int kMaxDepth = 64;

void CheckName(const std::string& relative, const std::string& name, std::vector<std::string>* problems) {
  // A name that does not survive the round trip through code page 936 holds characters it lacks;
  // the other checks are skipped for it.
  if (platform::Cp936ToUtf8(platform::Utf8ToCp936(name)) != name) {
    problems->push_back(relative + ": the name cannot be written in code page 936, the launcher's file names");
    return;
  }
  for (unsigned char c : name) {
    // Only the first bad byte is reported, and the leading-blank check below is then skipped.
    if (c == '#' || c == ',' || c == '\\') {
      problems->push_back(relative + ": the name holds '" + std::string(1, static_cast<char>(c)) +
                          "', which the launcher's file list cannot carry");
      return;
    }
    if (c < 0x20 || c == 0x7F) {
      problems->push_back(relative + ": the name holds a control character");
      return;
    }
  }
  if (!name.empty() && name[0] == ' ') problems->push_back(relative + ": the name starts with a blank");
}

void Walk(const fs::path& folder, const std::string& relative, int depth, SourceSummary* summary,
          std::vector<std::string>* problems) {
  if (depth > kMaxDepth) {
    problems->push_back(relative + ": folders nested too deeply (a link loop?)");
    return;
  }
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    problems->push_back((relative.empty() ? "." : relative) + ": cannot be listed (" + ec.message() + ")");
    return;
  }
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    const std::string child = relative.empty() ? name : relative + "/" + name;
    CheckName(child, name, problems);
    // directory_entry::status follows links, so a link is judged by its target.
    const fs::file_status status = entry.status(ec);
    if (fs::is_directory(status)) {
      Walk(entry.path(), child, depth + 1, summary, problems);
    } else if (fs::is_regular_file(status)) {
      // The top-level GameInfo.ini is left out of the counts, but its name was still checked
      // above.
      if (relative.empty() && name == "GameInfo.ini") continue;
      const uintmax_t size = entry.file_size(ec);
      // An oversized file is still counted, so the summary totals stay complete.
      if (size > INT32_MAX) problems->push_back(child + ": 2 GiB or larger; the file list holds 32-bit sizes");
      ++summary->files;
      summary->bytes += static_cast<int64_t>(size);
    } else {
      problems->push_back(child + ": neither a file nor a folder");
    }
  }
}

}  // namespace

std::vector<std::string> CheckSourceFolder(const std::string& folder, SourceSummary* summary) {
  std::vector<std::string> problems;
  *summary = SourceSummary();
  Walk(fs::path(folder), "", 0, summary, &problems);
  return problems;
}

}  // namespace qmpublish
