/*
 * Writes a signed manifest into each known area of a server root. SignRoot walks SignedAreas in
 * order and skips absent folders. SignArea lists the area's regular files in sorted order without
 * the manifest and its signature, hashes each with SHA-256, and records the area's release and a
 * rising sequence number. It then signs the formatted manifest with the key from settings and
 * writes the manifest and its signature. The first area that fails stops SignRoot, and areas
 * signed before it stay signed.
 */
#include "tools/qmpublish/RootSigning.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "common/signing/FileDigest.h"
#include "common/signing/MinisignSignature.h"
#include "common/signing/ReleaseManifest.h"
#include "common/signing/SignedArea.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

// The manifest and its signature are left out of the listing so that signing again never hashes
// the previous manifest.
bool IsSigningFile(const std::string& relative) {
  const std::string manifest = signing::kManifestName;
  return relative == manifest || relative == manifest + signing::kSignatureSuffix;
}

// A missing or unparseable previous manifest gives 0, so the next sequence starts at 1 unless
// minimumSequence is higher.
uint64_t PreviousSequence(const std::string& manifestPath) {
  std::string text, error;
  signing::ReleaseManifest previous;
  if (!ReadWholeFile(manifestPath, &text, &error) || !signing::ParseManifest(text, &previous, &error)) return 0;
  return previous.sequence;
}

}  // namespace

const std::vector<std::string>& SignedAreas() {
  static const std::vector<std::string> areas = {"LauncherVersion", "GameVersion", "InstallVersion", "AutoPatch"};
  return areas;
}

// generic_string gives forward slashes on every platform. Any entry that is neither a folder nor a
// regular file fails the whole listing, and the sort keeps the manifest's order stable.
bool ListAreaFiles(const std::string& areaDir, std::vector<std::string>* paths, std::string* error) {
  std::error_code ec;
  paths->clear();
  for (fs::recursive_directory_iterator it(areaDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory()) continue;
    const std::string relative = fs::relative(it->path(), areaDir).generic_string();
    if (!it->is_regular_file()) {
      *error = areaDir + "/" + relative + " is neither a file nor a folder";
      return false;
    }
    if (!IsSigningFile(relative)) paths->push_back(relative);
  }
  // An iteration error ends the loop, and it is reported only here, after the walk.
  if (ec) {
    *error = "cannot list " + areaDir + ": " + ec.message();
    return false;
  }
  std::sort(paths->begin(), paths->end());
  return true;
}

// The AutoPatch area takes its release from VersionNow in AutoPatch.ini. Other areas read their
// version file, drop whitespace anywhere and stop at the first NUL, so "1.2.3\r\n" gives "1.2.3".
// A missing file gives an empty release.
std::string AreaRelease(const std::string& areaDir, const std::string& area) {
  if (area == "AutoPatch") {
    return platform::Cp936ToUtf8(
        platform::GetProfileString("PatchHistory", "VersionNow", "", SystemPathOf(areaDir + "/AutoPatch.ini"), 260));
  }
  std::string bytes, error, version;
  if (!ReadWholeFile(areaDir + "/version", &bytes, &error)) return std::string();
  for (char c : bytes) {
    if (c == '\0') break;
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') version += c;
  }
  return version;
}

bool SignArea(const std::string& root, const std::string& area, const SignSettings& settings, std::string* error) {
  const std::string areaDir = root + "/" + area;
  // An absent area counts as success and writes nothing.
  if (!fs::is_directory(areaDir)) return true;
  signing::ReleaseManifest manifest;
  manifest.place = area;
  manifest.release = AreaRelease(areaDir, area);
  const std::string manifestPath = areaDir + "/" + signing::kManifestName;
  // For example, a previous sequence of 7 with a minimum of 5 gives 8, and no previous manifest
  // with a minimum of 100 gives 100.
  manifest.sequence = std::max(PreviousSequence(manifestPath) + 1, settings.minimumSequence);
  manifest.expires = settings.expires;
  std::vector<std::string> paths;
  if (!ListAreaFiles(areaDir, &paths, error)) return false;
  for (const std::string& relative : paths) {
    signing::ManifestFile file;
    file.path = relative;
    if (!signing::Sha256OfFile(SystemPathOf(areaDir + "/" + relative), &file.sha256, &file.size)) {
      *error = "cannot read " + areaDir + "/" + relative;
      return false;
    }
    manifest.files.push_back(file);
  }
  const std::string text = signing::FormatManifest(manifest);
  std::string signature;
  const std::string comment =
      "timestamp:" + std::to_string(signing::SecondsNow()) + "\tfile:" + signing::kManifestName + "\thashed";
  // The only failure reported from signing is that libsodium cannot be initialised.
  if (!signing::SignMessage(settings.key, text, comment, &signature)) {
    *error = "libsodium cannot be initialised";
    return false;
  }
  // The manifest is written before its signature, so if the second write fails the new manifest is
  // left without a matching signature.
  if (!WriteNewFile(manifestPath, text, error) ||
      !WriteNewFile(manifestPath + signing::kSignatureSuffix, signature, error)) {
    return false;
  }
  std::printf("signed %s: release %s, sequence %llu, %zu files\n", area.c_str(), manifest.release.c_str(),
              static_cast<unsigned long long>(manifest.sequence), manifest.files.size());
  return true;
}

bool SignRoot(const std::string& root, const SignSettings& settings, std::string* error) {
  bool any = false;
  for (const std::string& area : SignedAreas()) {
    if (!fs::is_directory(root + "/" + area)) continue;
    any = true;
    if (!SignArea(root, area, settings, error)) return false;
  }
  // The error is set only when the root holds no area at all, and false is returned then.
  if (!any) *error = root + " holds none of " + "LauncherVersion, GameVersion, InstallVersion, AutoPatch";
  return any;
}

}  // namespace qmpublish
