/*
 * Prepares one file of a patch step for installing. PrepareStepFile sends a new file to PrepareNew
 * and a changed file to PrepareChanged. Both call PrepareFromPackage, which turns the unpacked
 * package copy into a prepared copy with its LZMA container expanded and its markers stripped,
 * hashing the bytes as they are written. A new file must then match its check MD5. A changed file
 * that holds a delta is first applied to the installed file, and the finished version ends at the
 * unpacked place and must match the check MD5. Failures come back as a log line in the outcome.
 */
#include "patch/StepFilePreparer.h"

// Crypto++ offers MD5 only in its Weak namespace, and only when this is defined before its headers
// are included.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/LzmaContainer.h"
#include "patch/MarkerContainer.h"
#include "patch/RvPatcher_xdelta.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/files.h"
#include "platform/hardlink.h"

namespace {

constexpr const char* kSource = "RvPatchUser";
// One MiB: the prepared file's stdio buffer and the chunk size of the plain copy loop.
constexpr size_t kWriteBuffer = 1 << 20;

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats a failure line; vsnprintf cuts off text beyond 1023 bytes.
std::string Line(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

StepFileOutcome Failed(std::string line) {
  StepFileOutcome outcome;
  outcome.failureLine = std::move(line);
  return outcome;
}

// Upper-case hex of the digest. Final also restarts md5, so a second call gives the digest of no
// bytes.
std::string HexOf(CryptoPP::Weak1::MD5& md5) {
  unsigned char digest[CryptoPP::Weak1::MD5::DIGESTSIZE];
  md5.Final(digest);
  std::string hex;
  CryptoPP::StringSource(digest, sizeof digest, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true));
  return hex;
}

bool FileMd5(const std::string& path, std::string* hex) {
  hex->clear();
  return RvChecksum_MD5::Instance()->MakeFileHex(path, *hex);
}

// The prepared copy and its MD5, made as the bytes stream by.
class PreparedWriter {
 public:
  bool Open(const std::string& path) {
    if (!MakeDirsForPath(path, true)) return false;
    // The destination may be another name of the source (an earlier link): writing through it
    // would change the source, so it goes first.
    if (platform::PathExists(path)) platform::DeleteFile(path);
    m_file = platform::OpenFile(path, "wb");
    // Full 1 MiB buffering groups the stripper's writes into large ones.
    if (m_file) std::setvbuf(m_file.get(), nullptr, _IOFBF, kWriteBuffer);
    return static_cast<bool>(m_file);
  }
  bool Write(const char* data, size_t n) {
    m_md5.Update(reinterpret_cast<const unsigned char*>(data), n);
    return std::fwrite(data, 1, n, m_file.get()) == n;
  }
  bool Close() { return m_file.Close(); }
  std::string Md5() { return HexOf(m_md5); }

 private:
  platform::FileHandle m_file;
  CryptoPP::Weak1::MD5 m_md5;
};

// What PrepareFromPackage learned: whether the markers marked a delta, and the MD5 of the bytes
// written.
struct Prepared {
  bool isDelta = false;
  std::string md5;  // of the prepared copy
};

// The unpacked copy, its LZMA container expanded and its markers removed, into places.prepared.
StepFileOutcome PrepareFromPackage(const PatchFileInfo& file, const StepFilePlaces& at, Prepared* prepared) {
  if (!FileExists(at.unpacked)) {
    return Failed(
        Line("FILE=%s,LINE=%d ,Analysis Error, FileExist error  Path =%s", kSource, __LINE__, at.unpacked.c_str()));
  }
  // Both messages are built up front so each exit below can return the fitting one.
  const std::string doUnLzmaFailed =
      Line("FILE=%s,LINE=%d ,Analysis Error, DoUnLzma error  Path =%s", kSource, __LINE__, file.m_strPath.c_str());
  const std::string analysisFailed =
      Line("FILE=%s,LINE=%d ,Analysis Error, DoAnalysisFile error  Path =%s", kSource, __LINE__, at.unpacked.c_str());
  if (CheckIsLzma(at.unpacked)) {
    WriteLaunchLog("Start DoUnLzma");
    LzmaContainerLayout layout;
    std::string why;
    // The layout is read and checked against the kLzmaMaxFileUnpacked cap before the prepared copy
    // is opened, so a malformed container writes nothing.
    if (!ReadLzmaContainerLayout(at.unpacked, kLzmaMaxFileUnpacked, &layout, &why)) {
      WriteLaunchLog("FILE=%s,LINE=%d ,Analysis Error, malformed LZMA container (%s)  Path =%s", kSource, __LINE__,
                     why.c_str(), at.unpacked.c_str());
      return Failed(doUnLzmaFailed);
    }
    WriteLaunchLog("Start DoAnalysisFile");
    PreparedWriter out;
    if (!out.Open(at.prepared)) return Failed(analysisFailed);
    bool written = true;
    // The stripper is told the container's whole unpacked size. written keeps the last write's
    // result, so a failed write can be told apart from a failed decode.
    MarkerStripper strip(static_cast<int64_t>(layout.unpackedTotal),
                         [&](const char* data, size_t n) { return written = out.Write(data, n); });
    const bool decoded = DecodeLzmaContainer(at.unpacked, layout, [&](const uint8_t* data, size_t n) {
      return strip.Write(reinterpret_cast<const char*>(data), n);
    });
    const bool closed = out.Close();
    // Write and close failures are reported as analysis errors before decode failures are checked,
    // so a disk error is not taken for a broken container.
    if (!written || !closed) return Failed(analysisFailed);
    if (!decoded || !strip.Finish()) return Failed(doUnLzmaFailed);
    prepared->isDelta = strip.IsDelta();
    prepared->md5 = out.Md5();
    return StepFileOutcome{true, "", false};
  }

  WriteLaunchLog("Start DoAnalysisFile");
  // Nothing to remove: the prepared copy becomes a second name of the unpacked one.
  if (!FileHasMarkers(at.unpacked)) {
    if (platform::PathExists(at.prepared)) platform::DeleteFile(at.prepared);
    // If the folders or the link cannot be made, control falls through to the copy below.
    if (MakeDirsForPath(at.prepared, true) && platform::CreateHardLink(at.unpacked, at.prepared)) {
      // isDelta stays false: a file without markers cannot be a delta.
      if (!FileMd5(at.prepared, &prepared->md5)) {
        return Failed(
            Line("FILE=%s,LINE=%d ,Analysis Error, CCT_MD5 error  Path =%s", kSource, __LINE__, at.prepared.c_str()));
      }
      return StepFileOutcome{true, "", false};
    }
  }
  const int64_t size = platform::FileSize(at.unpacked);
  // A negative size means the file cannot be measured; the empty handle then fails the check
  // below.
  platform::FileHandle in = size < 0 ? platform::FileHandle() : platform::OpenFile(at.unpacked, "rb");
  PreparedWriter out;
  if (!in || !out.Open(at.prepared)) return Failed(analysisFailed);
  // Input goes in 1 MiB pieces straight into buffer, so stdio's own buffering is switched off.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  MarkerStripper strip(size, [&](const char* data, size_t n) { return out.Write(data, n); });
  std::vector<char> buffer(kWriteBuffer);
  bool ok = true;
  // Example: a 2.5 MiB file is read as 1 MiB, 1 MiB and 0.5 MiB; a short read or a refused piece
  // ends the loop.
  for (int64_t left = size; ok && left > 0;) {
    const size_t piece = left < static_cast<int64_t>(buffer.size()) ? static_cast<size_t>(left) : buffer.size();
    ok = std::fread(buffer.data(), 1, piece, in.get()) == piece && strip.Write(buffer.data(), piece);
    left -= static_cast<int64_t>(piece);
  }
  // Close runs first, so the file is closed even after a failed read or strip.
  ok = out.Close() && ok && strip.Finish();
  if (!ok) return Failed(analysisFailed);
  prepared->isDelta = strip.IsDelta();
  prepared->md5 = out.Md5();
  return StepFileOutcome{true, "", false};
}

StepFileOutcome PrepareNew(const PatchFileInfo& file, const StepFilePlaces& at) {
  WriteLaunchLog("Start AnalysisFileNew");
  Prepared prepared;
  StepFileOutcome outcome = PrepareFromPackage(file, at, &prepared);
  if (!outcome.ok) return outcome;
  // The comparison is exact text, so both MD5 strings must use the same letter case.
  if (prepared.md5 != file.m_md5Check) {
    return Failed(Line("FILE=%s,LINE=%d ,Analysis Error, mate md5 error ", kSource, __LINE__));
  }
  return outcome;
}

StepFileOutcome PrepareChanged(const PatchFileInfo& file, const StepFilePlaces& at) {
  WriteLaunchLog("Start AnalysisFileUpdate");
  // Makes the folder of the unpacked place, where both branches below leave the finished file.
  MakeDirsForPath(at.unpacked, true);
  Prepared prepared;
  StepFileOutcome outcome = PrepareFromPackage(file, at, &prepared);
  if (!outcome.ok) return outcome;
  std::string md5;
  if (prepared.isDelta) {
    WriteLaunchLog("start m_bUserXdel");
    // A delta fits only the exact old version, so the installed file must match m_md5Source before
    // it is applied.
    if (!FileMd5(at.installed, &md5)) {
      return Failed(
          Line("FILE=%s,LINE=%d ,Analysis Error, CCT_MD5 error  Path =%s", kSource, __LINE__, at.prepared.c_str()));
    }
    if (md5 != file.m_md5Source) {
      return Failed(
          Line("FILE=%s,LINE=%d ,Analysis Error, mate md5 error file=%s", kSource, __LINE__, file.m_strPath.c_str()));
    }
    // The tool reads the installed file and the stripped delta and writes the new version over the
    // unpacked copy.
    if (RvPatcher_xdelta::Instance()->ApplyDelta(at.installed, at.prepared, at.unpacked) != 0) {
      StepFileOutcome failed =
          Failed(Line("FILE=%s,LINE=%d ,CPT_XDELTA Error, mate md5 error SrcDir =%s,DifDir =%s,DstDir =%s", kSource,
                      __LINE__, at.installed.c_str(), at.prepared.c_str(), at.unpacked.c_str()));
      // deltaFailed tells the caller that the tool itself failed, as opposed to a checksum or file
      // error.
      failed.deltaFailed = true;
      return failed;
    }
    // The new version keeps the installed file's mode: a delta carries none of its own.
    platform::CopyPermissions(at.installed, at.unpacked);
    if (!FileMd5(at.unpacked, &md5)) {
      return Failed(
          Line("FILE=%s,LINE=%d ,Analysis Error, CCT_MD5 error  Path =%s", kSource, __LINE__, at.prepared.c_str()));
    }
  } else {
    // Removes the unpacked name first. When the prepared copy is a hard link of it, the data stays
    // reachable through the prepared name.
    if (!platform::DeleteFile(at.unpacked)) {
      return Failed(
          Line("FILE=%s,LINE=%d ,Analysis Error, DeleteFile error  Path =%s", kSource, __LINE__, at.unpacked.c_str()));
    }
    // The prepared copy is not needed where it is: moving it spares copying the whole file.
    if (!platform::MoveFile(at.prepared, at.unpacked, true) && !CopyFileOver(at.prepared, at.unpacked)) {
      return Failed(
          Line("FILE=%s,LINE=%d ,Analysis Error, MoveFile error  Path =%s", kSource, __LINE__, at.prepared.c_str()));
    }
    // The hash made while preparing stands for the moved file, so the file is not read again.
    md5 = prepared.md5;
  }
  // Only a match with m_md5Check keeps the outcome a success.
  if (md5 == file.m_md5Check) return outcome;
  return Failed(
      Line("FILE=%s,LINE=%d ,Analysis Error, mate md5 errorPath =%s strmD5 =%s,itPatchFileInfoVec->m_md5Check =%s",
           kSource, __LINE__, file.m_strPath.c_str(), md5.c_str(), file.m_md5Check.c_str()));
}

}  // namespace

StepFileOutcome PrepareStepFile(const PatchFileInfo& file, const StepFilePlaces& places) {
  // The file's kind picks the preparation.
  if (file.m_nKind == kPatchFileNew) return PrepareNew(file, places);
  if (file.m_nKind == kPatchFileUpdate) return PrepareChanged(file, places);
  // Kinds other than new and changed need no preparing here and succeed at once.
  return StepFileOutcome{true, "", false};
}
