#include "patch/ZipPackage.h"

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/PackagePath.h"
#include "platform/codepage.h"
#include "platform/durable_file.h"
#include "platform/path.h"

namespace {

constexpr const char* kSource = "RvPatchUser";
constexpr size_t kPieceSize = 10485760;
// Zip's Unix attributes: the file type and permission bits in the upper 16 bits.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeLink = 0120000;
constexpr uint32_t kTypeFolder = 0040000;
// 7-Zip and others that write a DOS host mark Unix bits in the upper half with this flag.
constexpr uint32_t kUnixExtensionFlag = 0x8000;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

struct PlannedEntry {
  zip_uint64_t index = 0;
  std::string name;  // code page 936
  zip_uint64_t size = 0;
  bool hasCrc = false;
  uint32_t crc = 0;
  unsigned mode = 0;  // permission bits to give the file; 0: those of any new file
};

bool IsFolderName(const std::string& name) {
  if (name.empty()) return false;
  char last = name.back();
  if (last == '/') return true;
  // A final 0x5C may be the trail byte of a two-byte character.
  return last == '\\' && LastPathSeparator(name) == name.size() - 1;
}

// The entry's name as the system's text. libzip gives the raw bytes, and with the strict flag
// those bytes read as the zip format says: unchanged when the entry is marked UTF-8 (bit 11, or
// the Unicode Path extra field whose name it then gives) or is plain ASCII, converted from code
// page 437 otherwise. Where the strict reading differs, the raw bytes are the publisher's code
// page 936.
bool SystemNameOf(zip_t* archive, zip_uint64_t index, std::string* name) {
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (!raw || !strict) return false;
  if (std::strcmp(raw, strict) == 0) return platform::Utf8ToCp936Exact(raw, name);
  std::string utf8;
  *name = raw;
  return platform::Cp936ToUtf8Exact(raw, &utf8);
}

// The same file whatever separators and "." components the name uses.
std::string NormalisedName(const std::string& name) {
  std::string out;
  std::string component;
  for (size_t i = 0; i <= name.size(); ++i) {
    unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : '/';
    if (c > 0x80 && c != 0xFF && i + 1 < name.size()) {
      component += name[i];
      component += name[++i];  // a lead byte and its trail byte, which may be 0x5C
      continue;
    }
    if (c == '/' || c == '\\') {
      if (!component.empty() && component != ".") out += (out.empty() ? "" : "\\") + component;
      component.clear();
      continue;
    }
    component += static_cast<char>(c);
  }
  return out;
}

// Permission bits from the entry's Unix attributes; 0 when it has none.
unsigned PermissionsOf(uint8_t system, uint32_t attributes) {
  const uint32_t unixBits = attributes >> 16;
  const bool fromUnix = system == ZIP_OPSYS_UNIX || (attributes & kUnixExtensionFlag) != 0;
  if (!fromUnix || (unixBits & 0777) == 0) return 0;
  return (unixBits & 0777) | 0600;  // later updates must be able to replace the file
}

bool Refuse(const char* what, const std::string& archive, const std::string& name) {
  WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, %s  Entry =%s Package =%s", kSource, __LINE__, what, name.c_str(),
                 archive.c_str());
  return false;
}

// Reads every entry's name and attributes and decides what will be written; false (logged) when
// the package must be refused as a whole.
bool PlanEntries(zip_t* archive, const std::string& archivePath, std::vector<PlannedEntry>* planned) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return false;
  std::set<std::string> seen;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    PlannedEntry entry;
    entry.index = i;
    if (!SystemNameOf(archive, i, &entry.name)) {
      const char* raw = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
      return Refuse("entry name cannot be represented", archivePath, raw ? raw : "");
    }
    if (entry.name.empty() || IsFolderName(entry.name)) continue;
    if (!IsContainedRelativePath(entry.name)) return Refuse("entry outside the folder", archivePath, entry.name);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, i, 0, &system, &attributes) == 0) {
      const uint32_t type = (attributes >> 16) & kTypeMask;
      const bool unixType = system == ZIP_OPSYS_UNIX || (attributes & kUnixExtensionFlag) != 0;
      if (unixType && type == kTypeLink) return Refuse("entry is a symbolic link", archivePath, entry.name);
      if (unixType && type == kTypeFolder) continue;
      entry.mode = PermissionsOf(system, attributes);
    }
    if (!seen.insert(NormalisedName(entry.name)).second) {
      return Refuse("entry name appears twice", archivePath, entry.name);
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      return Refuse("entry cannot be examined", archivePath, entry.name);
    }
    entry.size = stat.size;
    entry.hasCrc = (stat.valid & ZIP_STAT_CRC) != 0;
    entry.crc = stat.crc;
    planned->push_back(std::move(entry));
  }
  return true;
}

// Places one entry whole: its bytes must be as long as the archive says and match its CRC-32.
bool CopyEntry(zip_t* archive, const PlannedEntry& planned, const std::string& archivePath, const std::string& target,
               std::vector<char>* buffer) {
  Entry entry(zip_fopen_index(archive, planned.index, 0));
  if (!entry) return Refuse(zip_strerror(archive), archivePath, planned.name);
  platform::FilePlacement out;
  if (!out.Begin(target)) return Refuse("target cannot be written", archivePath, target);
  if (planned.mode != 0 && !out.SetPermissions(planned.mode)) return false;
  if (buffer->size() < kPieceSize) buffer->resize(kPieceSize);
  uLong crc = crc32(0L, Z_NULL, 0);
  zip_uint64_t done = 0;
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), buffer->data(), buffer->size());
    if (n < 0) {
      // libzip checks the CRC itself once the data ends.
      const bool crcError = zip_error_code_zip(zip_file_get_error(entry.get())) == ZIP_ER_CRC;
      return Refuse(crcError ? "entry CRC does not match" : zip_file_strerror(entry.get()), archivePath, planned.name);
    }
    if (n == 0) break;
    const size_t length = static_cast<size_t>(n);
    done += length;
    if (done > planned.size) return Refuse("entry longer than its size", archivePath, planned.name);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer->data()), static_cast<uInt>(length));
    if (std::fwrite(buffer->data(), 1, length, out.File()) != length) {
      return Refuse("target cannot be written", archivePath, target);
    }
  }
  if (done != planned.size) return Refuse("entry shorter than its size", archivePath, planned.name);
  if (planned.hasCrc && static_cast<uint32_t>(crc) != planned.crc) {
    return Refuse("entry CRC does not match", archivePath, planned.name);
  }
  return out.Finish();
}

}  // namespace

bool UnComPress(const std::string& archivePath, const std::string& destination) {
  if (archivePath.empty() || destination.empty()) return false;
  std::string native;
  if (!platform::ToNativePath(archivePath, &native)) return false;
  int error = 0;
  Archive archive(zip_open(native.c_str(), ZIP_RDONLY, &error));
  if (!archive) {
    WriteLaunchLog("FILE=%s,LINE=%d ,Unzip Error, archive cannot be opened (libzip error %d)  Package =%s", kSource,
                   __LINE__, error, archivePath.c_str());
    return false;
  }
  // Every entry is checked first, so that a package refused as a whole writes nothing at all.
  std::vector<PlannedEntry> planned;
  if (!PlanEntries(archive.get(), archivePath, &planned)) return false;

  std::vector<char> buffer;
  for (const PlannedEntry& entry : planned) {
    const std::string target = destination + "\\" + entry.name;
    if (!MakeDirsForPath(target, true)) return Refuse("folder cannot be made", archivePath, target);
    if (!CopyEntry(archive.get(), entry, archivePath, target, &buffer)) return false;
  }
  return true;
}
