/*
 * Builds the plain text of a game information file: a [Version] section and a [FileList] section
 * with one File<i> line per file, each line ending in CR LF. BuildGameInfoText walks the folder,
 * drops the skipped path, rejects names the launcher's INI reader would misread, and reads each
 * file's size, MD5 and CRC-32. EncipherGameInfo is a separate step over the finished text, using a
 * freshly made key.
 */
#include "tools/qmpublish/GameInfoText.h"

#include <cstdint>
#include <vector>

#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/qmpublish/FolderWalk.h"

namespace qmpublish {
namespace {

// The launcher reads a file-list value with a comment-aware INI reader and splits it at commas.
bool CheckListedPath(const std::string& relativePath, std::string* error) {
  const std::string shown = platform::Cp936ToUtf8(relativePath);
  // Bytes are read as unsigned so that the high bytes of double-byte characters are not taken for
  // control characters below 0x20.
  for (unsigned char c : relativePath) {
    if (c == '#' || c == ',') {
      *error = "the path " + shown + " holds '" + std::string(1, static_cast<char>(c)) +
               "', which the launcher's file list cannot carry";
      return false;
    }
    if (c < 0x20 || c == 0x7F) {
      *error = "the path " + shown + " holds a control character";
      return false;
    }
  }
  // This reads the first byte, so the path must not be empty.
  if (relativePath[0] == ' ') {
    *error = "the path " + shown + " starts with a blank, which the launcher's reader would drop";
    return false;
  }
  return true;
}

}  // namespace

bool BuildGameInfoText(const std::string& folder, const std::string& cp936Version, const std::string& skip,
                       std::string* text, std::string* error) {
  std::vector<WalkedFile> files;
  if (!WalkFolder(folder, &files, error)) return false;
  std::string entries;
  // Counts only the listed files, so numbering stays File0 ... File<N-1> with no gap where skip
  // dropped one.
  size_t count = 0;
  for (const WalkedFile& file : files) {
    if (!skip.empty() && file.relativePath == skip) continue;
    if (!CheckListedPath(file.relativePath, error)) return false;
    const int64_t size = platform::FileSize(file.systemPath);
    if (size < 0) {
      *error = "cannot examine " + platform::Cp936ToUtf8(file.systemPath);
      return false;
    }
    // INT32_MAX is 2,147,483,647, so a file of exactly 2 GiB is refused.
    if (size > INT32_MAX) {
      *error = platform::Cp936ToUtf8(file.relativePath) + " is 2 GiB or larger; the file list holds 32-bit sizes";
      return false;
    }
    std::string md5, crc;
    // Each checksum reads the whole file, so every file is read twice. A failure in either one
    // stops the build.
    if (!RvChecksum_MD5::Instance()->MakeFileHex(file.systemPath, md5) ||
        !RvChecksum_CRC::Instance()->MakeFileHex(file.systemPath, crc)) {
      *error = "cannot read " + platform::Cp936ToUtf8(file.systemPath);
      return false;
    }
    entries += "File" + std::to_string(count++) + "=" + file.relativePath + "," + md5 + "," + crc + "," +
               std::to_string(size) + ",0\r\n";
  }
  *text = "[Version]\r\nVersion=" + cp936Version + "\r\n[FileList]\r\nFileCount=" + std::to_string(count) + "\r\n" +
          entries;
  return true;
}

bool EncipherGameInfo(const std::string& text, std::string* enciphered, std::string* error) {
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  if (!EncipherInfoText(key, text, enciphered)) {
    *error = "the file list is too large for an enciphered information file (30 MiB)";
    return false;
  }
  return true;
}

}  // namespace qmpublish
