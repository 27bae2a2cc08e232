/*
 * Verifies the files a procedure fetches against a signed release manifest. BeginRun derives one
 * area URL per base and the place name. The first Resolve of a run loads the manifest and caches
 * the outcome in m_state, so a refused area stays refused for that run. Resolve maps a request's
 * first URL to a relative UTF-8 path and looks it up in the manifest. Check then compares the
 * downloaded file with that entry. BeginRun must come before each run's Resolve calls, since it
 * resets the state and the manifest.
 */
#include "Procedure/SignedReleaseCheck.h"

#include "Procedure/FetchPolicy.h"
#include "Procedure/ProcedureBase.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "common/base/TextHelpers.h"
#include "common/signing/SequenceStore.h"
#include "common/signing/SignedArea.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace {

const char kSource[] = "Procedure\\SignedRelease";
const char kLocalRoot[] = "temp_release";
// A manifest names every file of an area; a signature is four short lines.
constexpr int64_t kMaxManifestBytes = 64LL << 20;
constexpr int64_t kMaxSignatureBytes = 4096;

// Uses the request's own source label unless it is null or empty, otherwise kSource.
const char* SourceOf(const FetchRequest& request) {
  return request.labels.source && *request.labels.source ? request.labels.source : kSource;
}

// Reads the whole file in 64 KiB chunks. It returns false when the file cannot be opened or a read
// error stopped it.
bool ReadSmallFile(const std::string& path, std::string* bytes) {
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) return false;
  bytes->clear();
  char buffer[65536];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes->append(buffer, read);
  return !std::ferror(file.get());
}

}  // namespace

SignedReleaseCheck::SignedReleaseCheck(const std::string& keyText) {
  std::string error;
  m_keyUsable = signing::ParsePublicKey(keyText, &m_key, &error);
}

// Resetting the state here makes the next Resolve load the manifest afresh.
void SignedReleaseCheck::BeginRun(const std::vector<std::string>& entryUrls) {
  m_state = State::kNotLoaded;
  m_manifest = signing::ReleaseManifest();
  m_areaUrls.clear();
  m_place.clear();
  for (const std::string& url : entryUrls) {
    // Each URL loses its last component, so base\LauncherVersion\version gives
    // base\LauncherVersion. A URL without a separator gives an empty area.
    const size_t sep = url.find_last_of("\\/");
    m_areaUrls.push_back(sep == std::string::npos ? std::string() : url.substr(0, sep));
  }
  // The place is the last component of the first area, for example LauncherVersion from
  // base\LauncherVersion.
  if (!m_areaUrls.empty()) {
    const std::string& area = m_areaUrls.front();
    const size_t sep = area.find_last_of("\\/");
    m_place = sep == std::string::npos ? area : area.substr(sep + 1);
  }
}

bool SignedReleaseCheck::LoadManifest(ProcedureHost& host, int32_t id, const char* source) {
  if (!m_keyUsable) {
    WriteLaunchLog("FILE=%s,LINE=%d ,signed release: the built-in public key is not a minisign public key", source,
                   __LINE__);
    return false;
  }
  const std::string folder = std::string(kLocalRoot) + "\\" + m_place;
  const std::string manifestPath = folder + "\\" + signing::kManifestName;
  const std::string signaturePath = manifestPath + signing::kSignatureSuffix;
  MakeDirsForPath(folder, false);
  // AcceptManifest is handed reason, so the final log can carry a base's refusal instead of this
  // default text.
  std::string reason = "no base delivered " + m_place + "/" + signing::kManifestName + " and its signature";
  // Manifest and signature come from the same base; a base whose pair is refused gives way to
  // the next one.
  for (const std::string& areaUrl : m_areaUrls) {
    const std::string manifestUrl = areaUrl + "\\" + signing::kManifestName;
    // The manifest download is capped at 64 MiB and the signature at 4096 bytes. If either
    // download fails, the loop moves on to the next base.
    if (!host.DownloadFile(manifestUrl, manifestPath, id, kMaxManifestBytes) ||
        !host.DownloadFile(manifestUrl + signing::kSignatureSuffix, signaturePath, id, kMaxSignatureBytes)) {
      continue;
    }
    std::string manifestText, signatureText;
    if (!ReadSmallFile(manifestPath, &manifestText) || !ReadSmallFile(signaturePath, &signatureText)) continue;
    signing::ManifestRules rules;
    rules.place = m_place;
    rules.now = signing::SecondsNow();
    // The sequence recorded for this place is passed to AcceptManifest as the lowest it may
    // accept.
    rules.lowestSequence = signing::AcceptedSequence(m_place);
    signing::ReleaseManifest manifest;
    if (!signing::AcceptManifest(m_key, manifestText, signatureText, rules, &manifest, &reason)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,signed release: %s: %s", source, __LINE__, manifestUrl.c_str(), reason.c_str());
      continue;
    }
    // A failure to record the new sequence is only logged; the manifest is still accepted.
    if (!signing::RecordAcceptedSequence(m_place, manifest.sequence)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,signed release: cannot record sequence %llu of %s", source, __LINE__,
                     static_cast<unsigned long long>(manifest.sequence), m_place.c_str());
    }
    WriteLaunchLog("signed release accepted: %s release %s sequence %llu", m_place.c_str(), manifest.release.c_str(),
                   static_cast<unsigned long long>(manifest.sequence));
    m_manifest = manifest;
    return true;
  }
  WriteLaunchLog("FILE=%s,LINE=%d ,signed release refused: %s", source, __LINE__, reason.c_str());
  return false;
}

bool SignedReleaseCheck::RelativePathOf(const FetchRequest& request, std::string* relative) const {
  if (request.urls.empty() || m_areaUrls.empty()) return false;
  // Only the first URL is matched, against the first area plus a backslash. A request outside that
  // area is refused.
  const std::string prefix = m_areaUrls.front() + "\\";
  const std::string& url = request.urls.front();
  if (url.compare(0, prefix.size(), prefix) != 0) return false;
  *relative = platform::Cp936ToUtf8(ToForwardSlashes(url.substr(prefix.size())));
  return true;
}

bool SignedReleaseCheck::Resolve(ProcedureHost& host, int32_t id, const FetchRequest& request,
                                 signing::ManifestFile* entry) {
  const char* source = SourceOf(request);
  // The first Resolve of a run loads the manifest. Once the state is kRefused, every later Resolve
  // fails without downloading again.
  if (m_state == State::kNotLoaded) m_state = LoadManifest(host, id, source) ? State::kAccepted : State::kRefused;
  if (m_state != State::kAccepted) return false;
  std::string relative;
  const signing::ManifestFile* found = RelativePathOf(request, &relative) ? m_manifest.Find(relative) : nullptr;
  if (!found) {
    WriteLaunchLog("FILE=%s,LINE=%d ,signed release: %s is not signed for %s release %s", source, __LINE__,
                   request.urls.empty() ? "" : request.urls.front().c_str(), m_place.c_str(),
                   m_manifest.release.c_str());
    return false;
  }
  *entry = *found;
  return true;
}

bool SignedReleaseCheck::Check(const FetchRequest& request, const signing::ManifestFile& entry, bool quiet) {
  std::string reason;
  // quiet only suppresses the log line; the result is the same.
  if (signing::FileMatchesEntry(request.localPath, entry, &reason)) return true;
  if (!quiet) {
    WriteLaunchLog("FILE=%s,LINE=%d ,signed release: refused %s: %s", SourceOf(request), __LINE__,
                   request.localPath.c_str(), reason.c_str());
  }
  return false;
}
