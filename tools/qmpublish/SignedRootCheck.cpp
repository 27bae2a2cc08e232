/*
 * Checks every area of a server root as a launcher holding the public key would. CheckSignedRoot
 * runs CheckArea on each area from SignedAreas that exists as a folder, and collects the problems.
 * CheckArea reads the manifest and its signature and has AcceptManifest check the signature, the
 * area name and the expiry against the current time. It then compares the signed release with
 * AreaRelease, each named file with FileMatchesEntry, and the files found by ListAreaFiles with
 * the set of named paths.
 */
#include "tools/qmpublish/SignedRootCheck.h"

#include <filesystem>
#include <set>

#include "common/signing/ReleaseManifest.h"
#include "common/signing/SignedArea.h"
#include "tools/qmpublish/RootSigning.h"
#include "tools/qmpublish/ToolSupport.h"

namespace fs = std::filesystem;

namespace qmpublish {
namespace {

void CheckArea(const std::string& areaDir, const std::string& area, const signing::PublicKey& key,
               std::vector<std::string>* problems) {
  const std::string manifestPath = areaDir + "/" + signing::kManifestName;
  std::string manifestText, signatureText, error;
  // If either file cannot be read, the area yields one problem carrying the message of the read
  // that failed, and nothing more is checked.
  if (!ReadWholeFile(manifestPath, &manifestText, &error) ||
      !ReadWholeFile(manifestPath + signing::kSignatureSuffix, &signatureText, &error)) {
    problems->push_back(area + ": not signed (" + error + ")");
    return;
  }
  signing::ManifestRules rules;
  rules.place = area;
  rules.now = signing::SecondsNow();
  signing::ReleaseManifest manifest;
  std::string reason;
  if (!signing::AcceptManifest(key, manifestText, signatureText, rules, &manifest, &reason)) {
    problems->push_back(area + ": " + reason);
    return;
  }
  const std::string release = AreaRelease(areaDir, area);
  // A release mismatch is recorded, but the file checks still run.
  if (manifest.release != release) {
    problems->push_back(area + ": the manifest is signed for release " + manifest.release + ", the area holds " +
                        release);
  }
  std::set<std::string> named;
  for (const signing::ManifestFile& file : manifest.files) {
    named.insert(file.path);
    // Each named path is joined to the area folder and converted with SystemPathOf before its size
    // and SHA-256 are compared.
    if (!signing::FileMatchesEntry(SystemPathOf(areaDir + "/" + file.path), file, &reason)) {
      problems->push_back(area + ": " + reason);
    }
  }
  std::vector<std::string> present;
  // If the area cannot be listed, unnamed files cannot be found, so the area ends here.
  if (!ListAreaFiles(areaDir, &present, &error)) {
    problems->push_back(area + ": " + error);
    return;
  }
  for (const std::string& path : present) {
    if (!named.count(path)) problems->push_back(area + ": " + path + " is not in the signed manifest");
  }
}

}  // namespace

// problems is cleared first, so the result reflects only this root: true exactly when no line was
// added.
bool CheckSignedRoot(const std::string& root, const signing::PublicKey& key, std::vector<std::string>* problems) {
  problems->clear();
  bool any = false;
  for (const std::string& area : SignedAreas()) {
    const std::string areaDir = root + "/" + area;
    if (!fs::is_directory(areaDir)) continue;
    any = true;
    CheckArea(areaDir, area, key, problems);
  }
  if (!any) problems->push_back(root + " holds none of LauncherVersion, GameVersion, InstallVersion, AutoPatch");
  return problems->empty();
}

}  // namespace qmpublish
