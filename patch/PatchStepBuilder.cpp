/*
 * Builds a patch step by comparing two client folders by relative path, and an install page from
 * one folder. Per-file digests and payloads are made on OrderedJobs workers and taken back in
 * folder order; the files are then grouped, packed into zip packages by size, and written in
 * parallel by WritePackagesAndDescribe, which also produces the description text. The patch
 * description is enciphered; the install page's stays plain.
 */
#include "patch/PatchStepBuilder.h"

#include <cstdio>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "common/base/FileHelpers.h"
#include "patch/InfoCrypt.h"
#include "patch/OrderedJobs.h"
#include "patch/PatchRecords.h"
#include "patch/PublishFolder.h"
#include "patch/PublishPayload.h"
#include "patch/PublishProgressMeter.h"
#include "patch/RvPatcher_xdelta.h"
#include "patch/RvVersionRepairInfo.h"
#include "patch/ZipPackageWriter.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/durable_file.h"
#include "platform/files.h"

namespace {

constexpr const char* kGameInfoName = "GameInfo.ini";
// zip entries and description sizes are 32-bit in the launcher's readers.
constexpr int64_t kMaxPayload = (int64_t{1} << 31) - (int64_t{1} << 20);

// One line of a description together with what its zip entry holds; deflate is set only by
// BuildInstallPage.
struct Planned {
  PatchFileInfo info;
  std::string zipName;
  Payload payload;  // empty path: nothing to carry (a deletion)
  bool deflate = false;
};

struct PlannedPackage {
  std::string name;
  std::vector<Planned> files;
  int64_t payloadBytes = 0;
};

unsigned WorkerCount(const PublishOptions& options) {
  if (options.threads > 0) return options.threads;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores < 1 ? 1 : cores;
}

bool Md5Of(const std::string& path, std::string* hex, std::string* error) {
  hex->clear();
  if (RvChecksum_MD5::Instance()->MakeFileHex(path, *hex)) return true;
  *error = "cannot read " + path;
  return false;
}

// The version named by a folder's game information file; true when there is none.
bool CheckFolderVersion(const std::string& dir, const std::string& expected, std::string* error) {
  const std::string gameInfo = dir + "\\" + kGameInfoName;
  if (!FileExists(gameInfo)) return true;
  RvVersionRepairInfo info;
  if (!info.InputVersionOnly(gameInfo)) {
    *error = "cannot read the game information file " + gameInfo;
    return false;
  }
  if (info.GetVersion() != expected) {
    *error = gameInfo + " names version " + info.GetVersion() + ", not " + expected;
    return false;
  }
  return true;
}

// Fills packages in order, each up to the size limit; a payload bigger than the limit goes alone.
std::vector<PlannedPackage> Pack(std::vector<Planned> files, int64_t limit, const std::string& namePattern) {
  std::vector<PlannedPackage> packages;
  for (Planned& file : files) {
    // A package starts for the first file, or when a file with a payload would push a non-empty
    // package over the limit. With a limit of 100 and sizes 60, 50, 0, 120 the packages are {60},
    // {50, 0}, {120}; a zero-size payload never starts one.
    if (packages.empty() || (!packages.back().files.empty() && file.payload.size > 0 &&
                             packages.back().payloadBytes + file.payload.size > limit)) {
      packages.emplace_back();
    }
    packages.back().payloadBytes += file.payload.size;
    packages.back().files.push_back(std::move(file));
  }
  for (size_t i = 0; i < packages.size(); ++i) {
    char name[256];
    // namePattern holds a %d that receives the package index, counted from 0.
    std::snprintf(name, sizeof name, namePattern.c_str(), static_cast<int>(i));
    packages[i].name = name;
  }
  return packages;
}

bool WritePackage(const PlannedPackage& package, const std::string& path, std::string* error) {
  ZipPackageWriter writer;
  bool ok = writer.Open(path);
  bool carries = false;
  for (const Planned& file : package.files) {
    if (ok && !file.payload.path.empty()) ok = writer.AddFile(file.zipName, file.payload.path, file.deflate);
    carries = carries || !file.payload.path.empty();
  }
  // A package of deletions only still has to be a zip archive: a folder entry, which unpacks to
  // nothing, keeps it from being empty (an empty archive is not written at all).
  if (ok && !carries) ok = writer.AddFolder("removed/");
  ok = ok && writer.Close();
  // Close runs only when every entry was added; the message adds the writer's own error text.
  if (!ok) *error = "cannot write " + path + ": " + writer.Error();
  return ok;
}

bool WriteText(const std::string& path, const std::string& bytes, std::string* error) {
  const bool ok = platform::PlaceFile(path, bytes.data(), bytes.size());
  if (!ok) *error = "cannot write " + path;
  return ok;
}

// Writes the packages, several at a time, and the "Packages" section; the per-package file
// sections follow when withFiles is set.
bool WritePackagesAndDescribe(std::vector<PlannedPackage>* packages, const std::string& folder, bool withFiles,
                              const PublishOptions& options, std::string* body, int64_t* totalBytes,
                              std::string* error) {
  struct Written {
    std::string md5;
    int64_t size = -1;
    std::string error;
  };
  // One slot per package, filled only by that package's job and read only after Take(i) has waited
  // for it.
  std::vector<Written> written(packages->size());
  PublishProgressMeter meter(options.progress);
  meter.Begin("packages", static_cast<int64_t>(packages->size()));
  std::vector<OrderedJobs::Job> jobs;
  for (size_t i = 0; i < packages->size(); ++i) {
    const PlannedPackage* package = &(*packages)[i];
    Written* result = &written[i];
    // The job holds pointers and references to this function's locals; write is declared after
    // them, so its destructor joins the workers before they go away, on every return.
    jobs.push_back([package, result, &folder, &meter] {
      const std::string path = folder + "\\" + package->name;
      const bool ok = WritePackage(*package, path, &result->error) && Md5Of(path, &result->md5, &result->error);
      if (ok) result->size = platform::FileSize(path);
      meter.Add(1);
      return ok;
    });
  }
  const unsigned threads = WorkerCount(options);
  // With ahead equal to the worker count, at most that many packages are written beyond the last
  // one described.
  OrderedJobs write(std::move(jobs), threads, threads);
  std::string list = "[Packages]\r\nPackageNum=" + std::to_string(packages->size()) + "\r\n";
  std::string sections;
  for (size_t i = 0; i < packages->size(); ++i) {
    const PlannedPackage& package = (*packages)[i];
    // Taking in index order keeps the list and sections in package order; on failure Cancel stops
    // new jobs and the destructor waits for running ones.
    if (!write.Take(i)) {
      write.Cancel();
      *error = written[i].error;
      return false;
    }
    const int64_t size = written[i].size;
    // A negative size comes from FileSize failing on the written package.
    if (size < 0 || size > kMaxPayload) {
      write.Cancel();
      *error = "package too large for its description: " + folder + "\\" + package.name;
      return false;
    }
    *totalBytes += size;
    // Example line: Package0=patch_A_B_0.zip,12,5242880,<MD5>, the file count from the plan, size
    // and MD5 from the written file.
    list += "Package" + std::to_string(i) + "=" + package.name + "," + std::to_string(package.files.size()) + "," +
            std::to_string(size) + "," + written[i].md5 + "\r\n";
    if (!withFiles) continue;
    sections += "[Package" + std::to_string(i) + "]\r\n";
    for (size_t k = 0; k < package.files.size(); ++k) {
      const PatchFileInfo& f = package.files[k].info;
      // Each file line gives path, kind, number, target MD5 and source MD5, the last empty for new
      // files and deletions.
      sections += "File" + std::to_string(k) + "=" + f.m_strPath + "," + std::to_string(f.m_nKind) + "," +
                  std::to_string(f.m_nNumber) + "," + f.m_md5Check + "," + f.m_md5Source + "\r\n";
    }
  }
  *body += list + sections;
  return true;
}

}  // namespace

bool BuildPatchStep(const std::string& oldDir, const std::string& newDir, const std::string& from,
                    const std::string& to, const std::string& outDir, const PublishOptions& options,
                    PatchStepSummary* summary, std::string* error) {
  *summary = PatchStepSummary();
  std::vector<PublishFile> oldFiles, newFiles;
  if (!ListPublishFolder(oldDir, &oldFiles, error) || !ListPublishFolder(newDir, &newFiles, error)) return false;
  if (!CheckFolderVersion(oldDir, from, error) || !CheckFolderVersion(newDir, to, error)) return false;
  if (!MakeDirs(outDir)) {
    *error = "cannot make " + outDir;
    return false;
  }
  const std::string workDir = outDir + "\\" + ".qmpublish-work";
  // Leftovers of an earlier run in the scratch folder are removed first; it is removed again once
  // the packages are written.
  DeleteDirTree(workDir);

  std::map<std::string, const PublishFile*> oldByPath;
  // Matched entries are erased below, so what remains are the files only in the old folder; the
  // pointers stay valid because oldFiles is not changed afterwards.
  for (const PublishFile& f : oldFiles) oldByPath[f.relativePath] = &f;
  // Without the delta tool every changed file ships whole; trying it per file would only fail.
  const bool deltaTool = !RvPatcher_xdelta::FindTool().empty();
  const unsigned threads = WorkerCount(options);
  LzmaContainerOptions lzma = options.lzma;
  // Each file's LZMA encoder gets the same thread count as the file workers.
  lzma.threads = threads;

  // Each file's digests and payload are made on the workers; results are taken in folder order.
  struct FileWork {
    const PublishFile* file = nullptr;
    const PublishFile* old = nullptr;  // the old version, for a changed file
    Planned planned;
    bool unchanged = false;
    std::string error;
  };
  std::vector<FileWork> work(newFiles.size());
  int64_t totalBytes = 0;
  for (size_t i = 0; i < newFiles.size(); ++i) {
    const PublishFile& f = newFiles[i];
    // Checked for every file before any job starts, so an oversized file fails the run before any
    // work.
    if (f.size > kMaxPayload) {
      *error = "file too large for a zip package entry: " + f.systemPath;
      return false;
    }
    work[i].file = &f;
    auto found = oldByPath.find(f.relativePath);
    if (found != oldByPath.end()) {
      work[i].old = found->second;
      oldByPath.erase(found);
    }
    // The progress total is the sum of new file sizes; every job adds exactly its own file's size
    // to the meter, in parts or at the end.
    totalBytes += f.size;
  }
  PublishProgressMeter meter(options.progress);
  meter.Begin("files", totalBytes);
  std::vector<OrderedJobs::Job> jobs;
  for (size_t i = 0; i < work.size(); ++i) {
    FileWork* w = &work[i];
    // A scratch folder per file index keeps parallel jobs from writing to the same paths.
    const std::string prefix = workDir + "\\" + std::to_string(i) + "\\";
    jobs.push_back([w, prefix, &lzma, &meter, deltaTool] {
      const PublishFile& f = *w->file;
      Planned& planned = w->planned;
      planned.zipName = f.zipName;
      planned.info.m_strPath = f.relativePath;
      int64_t reported = 0;
      // An immediately invoked lambda, so that the meter is completed below on every return path,
      // failed ones included.
      const bool done = [&] {
        if (!Md5Of(f.systemPath, &planned.info.m_md5Check, &w->error)) return false;
        if (w->old) {
          if (!Md5Of(w->old->systemPath, &planned.info.m_md5Source, &w->error)) return false;
          // Same MD5 and same size count as unchanged; such a file gets no kind and no payload and
          // is only counted below.
          if (planned.info.m_md5Source == planned.info.m_md5Check && w->old->size == f.size) {
            w->unchanged = true;
            return true;
          }
        }
        planned.info.m_nKind = w->old ? kPatchFileUpdate : kPatchFileNew;
        MakeDirs(prefix.substr(0, prefix.size() - 1));
        LzmaContainerOptions fileLzma = lzma;
        // Progress inside a big file, block round by block round.
        fileLzma.onProgress = [&](int64_t bytes) {
          meter.Add(bytes - reported);
          reported = bytes;
        };
        // A delta is allowed only when the tool was found, an old version exists and the new file
        // is not empty.
        return MakePayload(w->old ? w->old->systemPath : std::string(), f.systemPath, prefix, fileLzma,
                           deltaTool && w->old && f.size > 0, &planned.payload, &w->error);
      }();
      meter.Add(f.size - reported);
      return done;
    });
  }
  {
    // Scoped so that the workers are joined before work is read below; up to twice the worker
    // count of files may be prepared ahead of the one being taken.
    OrderedJobs prepare(std::move(jobs), threads, 2 * threads);
    for (size_t i = 0; i < work.size(); ++i) {
      if (!prepare.Take(i)) {
        prepare.Cancel();
        *error = work[i].error;
        return false;
      }
    }
  }
  std::vector<Planned> carried, deleted, gameInfo;
  for (FileWork& w : work) {
    if (w.unchanged) {
      ++summary->unchangedFiles;
      continue;
    }
    if (!w.old) {
      ++summary->newFiles;
    } else if (w.planned.payload.form == PayloadForm::kDelta) {
      ++summary->deltaFiles;
    } else {
      ++summary->wholeFiles;
    }
    (w.file->relativePath == kGameInfoName ? gameInfo : carried).push_back(std::move(w.planned));
  }
  for (const auto& [path, file] : oldByPath) {
    Planned planned;
    planned.info.m_strPath = path;
    planned.info.m_nKind = kPatchFileDelete;
    deleted.push_back(std::move(planned));
    ++summary->deletedFiles;
  }
  if (carried.empty() && deleted.empty() && gameInfo.empty()) {
    *error = "no file differs between " + oldDir + " and " + newDir;
    return false;
  }
  // Deletions after the carried files, the game information file at the very end.
  carried.insert(carried.end(), deleted.begin(), deleted.end());
  carried.insert(carried.end(), gameInfo.begin(), gameInfo.end());
  std::vector<PlannedPackage> packages =
      Pack(std::move(carried), options.packageSize, "patch_" + from + "_" + to + "_%d.zip");
  for (PlannedPackage& package : packages) {
    for (size_t k = 0; k < package.files.size(); ++k) package.files[k].info.m_nNumber = static_cast<int32_t>(k);
  }

  std::string body = "[PatchVersion]\r\nVersionOld=" + from + "\r\nVersionNew=" + to + "\r\n";
  bool ok =
      WritePackagesAndDescribe(&packages, outDir, /*withFiles=*/true, options, &body, &summary->packageBytes, error);
  // The scratch payloads are deleted whether or not writing succeeded.
  DeleteDirTree(workDir);
  if (!ok) return false;
  summary->packages = static_cast<int>(packages.size());

  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string enciphered;
  // The whole description, header and sections, is enciphered with the key from MakeInfoKey.
  if (!EncipherInfoText(key, body, &enciphered)) {
    *error = "the description is too large to encipher";
    return false;
  }
  return WriteText(outDir + "\\" + "patchinfo_" + from + "_" + to + ".ini", enciphered, error);
}

bool BuildInstallPage(const std::string& clientDir, const std::string& version, const std::string& outDir,
                      const PublishOptions& options, int* packageCount, std::string* error) {
  std::vector<PublishFile> files;
  if (!ListPublishFolder(clientDir, &files, error)) return false;
  if (!CheckFolderVersion(clientDir, version, error)) return false;
  const std::string pageDir = outDir + "\\" + "InstallPage_" + version;
  if (!MakeDirs(pageDir)) {
    *error = "cannot make " + pageDir;
    return false;
  }
  std::vector<Planned> planned;
  for (const PublishFile& f : files) {
    if (f.size > kMaxPayload) {
      *error = "file too large for a zip package entry: " + f.systemPath;
      return false;
    }
    Planned p;
    p.zipName = f.zipName;
    p.info.m_strPath = f.relativePath;
    // Install files are carried whole straight from the client folder, with no scratch copy.
    p.payload = Payload{PayloadForm::kWhole, f.systemPath, f.size};
    // Install packages are unpacked as they are: deflate keeps the download small.
    p.deflate = f.size > 0 && LooksCompressible(f.systemPath);
    planned.push_back(std::move(p));
  }
  std::vector<PlannedPackage> packages = Pack(std::move(planned), options.packageSize, "page_" + version + "_%d.zip");
  std::string body;
  int64_t total = 0;
  if (!WritePackagesAndDescribe(&packages, pageDir, /*withFiles=*/false, options, &body, &total, error)) {
    return false;
  }
  *packageCount = static_cast<int>(packages.size());
  // The description is written first; the version file at outDir's level follows only when that
  // succeeded.
  return WriteText(pageDir + "\\" + "intallinfo_" + version + ".ini", body, error) &&
         WriteText(outDir + "\\" + "version", version, error);
}
