#include "Procedure/FetchPolicy.h"

#include "Procedure/ProcedureBase.h"
#include "Procedure/SignedReleaseCheck.h"
#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/files.h"

namespace {

// One round: the bases in order until one delivers (with a signed entry: the signed file). With
// *shareBases a big file's transfer may also take ranges from the bases after the one asked; a
// delivered file refused by its signature turns that off for the rest of the fetch.
bool FetchRound(ProcedureHost& host, int32_t id, const FetchRequest& request, bool* shareBases,
                SignedReleaseCheck* signedRelease, const signing::ManifestFile& signedEntry) {
  const FetchLabels& labels = request.labels;
  const int64_t maxBytes = signedRelease ? signedEntry.size : -1;
  for (size_t base = 0; base < request.urls.size(); ++base) {
    std::vector<std::string> others;
    for (size_t other = 0; *shareBases && other < request.urls.size(); ++other) {
      if (other != base) others.push_back(request.urls[other]);
    }
    if (host.DownloadFileFrom(request.urls[base], others, request.localPath, id, maxBytes)) {
      if (!signedRelease || signedRelease->Check(request, signedEntry)) return true;
      // Refused before anyone reads it.
      platform::DeleteFile(request.localPath);
      *shareBases = false;
      continue;
    }
    if (base == 0 && labels.firstBaseFailed) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, DownloadFile error  ", labels.source, labels.firstBaseFailed);
    }
  }
  if (labels.roundFailed) WriteLaunchLog("FILE=%s,LINE=%d ,DownloadFile", labels.source, labels.roundFailed);
  return false;
}

}  // namespace

bool FileHasMd5(const std::string& path, const std::string& md5) {
  std::string text;
  return FileExists(path) && RvChecksum_MD5::Instance()->MakeFileHex(path, text) && text == md5;
}

bool FetchFile(ProcedureHost& host, int32_t id, const FetchRequest& request, SignedReleaseCheck* signedRelease) {
  const FetchLabels& labels = request.labels;
  signing::ManifestFile signedEntry;
  if (signedRelease && !signedRelease->Resolve(host, id, request, &signedEntry)) return false;
  const int rounds = request.md5 ? kVerifiedFetchRounds : 1;
  // After a download that did not match its MD5, every base delivers the whole file alone, so
  // that one base serving other bytes cannot spoil the file again.
  bool shareBases = true;
  for (int round = 0; round < rounds; ++round) {
    if (!FetchRound(host, id, request, &shareBases, signedRelease, signedEntry)) continue;
    // A file that matched its signed SHA-256 needs no second pass for its MD5.
    if (!request.md5 || signedRelease || FileHasMd5(request.localPath, *request.md5)) return true;
    shareBases = false;
    if (labels.md5Mismatch) {
      WriteLaunchLog("FILE =%s, Line =%d,DownFile Md5 Warning  ", labels.source, labels.md5Mismatch);
    }
  }
  if (labels.gaveUp) WriteLaunchLog("FILE =%s, Line =%d,PRO_GAME_PATCH_DOWNLOAD_ERROR  ", labels.source, labels.gaveUp);
  return false;
}
