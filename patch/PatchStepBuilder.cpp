#include "patch/PatchStepBuilder.h"

#include <cstdio>
#include <map>
#include <vector>

#include "common/base/FileHelpers.h"
#include "patch/InfoCrypt.h"
#include "patch/PatchRecords.h"
#include "patch/PublishFolder.h"
#include "patch/PublishPayload.h"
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
    if (packages.empty() || (!packages.back().files.empty() && file.payload.size > 0 &&
                             packages.back().payloadBytes + file.payload.size > limit)) {
      packages.emplace_back();
    }
    packages.back().payloadBytes += file.payload.size;
    packages.back().files.push_back(std::move(file));
  }
  for (size_t i = 0; i < packages.size(); ++i) {
    char name[256];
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
  if (!ok) *error = "cannot write " + path + ": " + writer.Error();
  return ok;
}

bool WriteText(const std::string& path, const std::string& bytes, std::string* error) {
  const bool ok = platform::PlaceFile(path, bytes.data(), bytes.size());
  if (!ok) *error = "cannot write " + path;
  return ok;
}

// Writes the packages and the "Packages" section; the per-package file sections follow when
// withFiles is set.
bool WritePackagesAndDescribe(std::vector<PlannedPackage>* packages, const std::string& folder, bool withFiles,
                              std::string* body, int64_t* totalBytes, std::string* error) {
  std::string list = "[Packages]\r\nPackageNum=" + std::to_string(packages->size()) + "\r\n";
  std::string sections;
  for (size_t i = 0; i < packages->size(); ++i) {
    const PlannedPackage& package = (*packages)[i];
    const std::string path = folder + "\\" + package.name;
    if (!WritePackage(package, path, error)) return false;
    std::string md5;
    if (!Md5Of(path, &md5, error)) return false;
    const int64_t size = platform::FileSize(path);
    if (size < 0 || size > kMaxPayload) {
      *error = "package too large for its description: " + path;
      return false;
    }
    *totalBytes += size;
    list += "Package" + std::to_string(i) + "=" + package.name + "," + std::to_string(package.files.size()) + "," +
            std::to_string(size) + "," + md5 + "\r\n";
    if (!withFiles) continue;
    sections += "[Package" + std::to_string(i) + "]\r\n";
    for (size_t k = 0; k < package.files.size(); ++k) {
      const PatchFileInfo& f = package.files[k].info;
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
  const std::string work = outDir + "\\" + ".qmpublish-work";
  DeleteDirTree(work);

  std::map<std::string, const PublishFile*> oldByPath;
  for (const PublishFile& f : oldFiles) oldByPath[f.relativePath] = &f;
  // Without the delta tool every changed file ships whole; trying it per file would only fail.
  const bool deltaTool = !RvPatcher_xdelta::FindTool().empty();
  std::vector<Planned> carried, deleted, gameInfo;
  int index = 0;
  for (const PublishFile& f : newFiles) {
    if (f.size > kMaxPayload) {
      *error = "file too large for a zip package entry: " + f.systemPath;
      return false;
    }
    Planned planned;
    planned.zipName = f.zipName;
    planned.info.m_strPath = f.relativePath;
    if (!Md5Of(f.systemPath, &planned.info.m_md5Check, error)) return false;
    auto found = oldByPath.find(f.relativePath);
    const bool changed = found != oldByPath.end();
    // The old file itself, kept before its map entry is erased.
    const PublishFile* oldFile = changed ? found->second : nullptr;
    if (changed) {
      if (!Md5Of(oldFile->systemPath, &planned.info.m_md5Source, error)) return false;
      oldByPath.erase(found);
      if (planned.info.m_md5Source == planned.info.m_md5Check && oldFile->size == f.size) {
        ++summary->unchangedFiles;
        continue;
      }
    }
    planned.info.m_nKind = changed ? kPatchFileUpdate : kPatchFileNew;
    const std::string prefix = work + "\\" + std::to_string(index++) + "\\";
    MakeDirs(prefix.substr(0, prefix.size() - 1));
    const std::string oldPath = changed ? oldFile->systemPath : std::string();
    if (!MakePayload(oldPath, f.systemPath, prefix, options.lzma, deltaTool && changed && f.size > 0, &planned.payload,
                     error)) {
      return false;
    }
    if (!changed) {
      ++summary->newFiles;
    } else if (planned.payload.form == PayloadForm::kDelta) {
      ++summary->deltaFiles;
    } else {
      ++summary->wholeFiles;
    }
    (f.relativePath == kGameInfoName ? gameInfo : carried).push_back(std::move(planned));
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
  bool ok = WritePackagesAndDescribe(&packages, outDir, /*withFiles=*/true, &body, &summary->packageBytes, error);
  DeleteDirTree(work);
  if (!ok) return false;
  summary->packages = static_cast<int>(packages.size());

  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string enciphered;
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
    p.payload = Payload{PayloadForm::kWhole, f.systemPath, f.size};
    // Install packages are unpacked as they are: deflate keeps the download small.
    p.deflate = f.size > 0 && LooksCompressible(f.systemPath);
    planned.push_back(std::move(p));
  }
  std::vector<PlannedPackage> packages = Pack(std::move(planned), options.packageSize, "page_" + version + "_%d.zip");
  std::string body;
  int64_t total = 0;
  if (!WritePackagesAndDescribe(&packages, pageDir, /*withFiles=*/false, &body, &total, error)) {
    return false;
  }
  *packageCount = static_cast<int>(packages.size());
  return WriteText(pageDir + "\\" + "intallinfo_" + version + ".ini", body, error) &&
         WriteText(outDir + "\\" + "version", version, error);
}
