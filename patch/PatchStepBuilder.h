// The publisher's side of the patch engine: one patch step between two client folders, and the
// install page of a client folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "patch/LzmaContainerWriter.h"

// Where a long publishing run stands: bytes of the new version's files done (digests and
// payload made) out of all, and an estimate of the time left from the pace so far (negative
// while there is none yet).
struct PublishProgress {
  const char* phase = "";  // "files" while payloads are made, "packages" while packages are written
  int64_t done = 0;
  int64_t total = 0;
  double secondsLeft = -1;
};

struct PublishOptions {
  int64_t packageSize = int64_t{256} << 20;  // bytes of payload per zip package (a bigger file goes alone)
  LzmaContainerOptions lzma;
  // Files, LZMA blocks and packages are worked on this many at a time (0: one per core).
  unsigned threads = 0;
  // Called now and then while a step or page is built, never by two threads at once.
  std::function<void(const PublishProgress&)> progress;
};

struct PatchStepSummary {
  int newFiles = 0;
  int deltaFiles = 0;  // changed files shipped as deltas
  int wholeFiles = 0;  // changed files shipped whole (plain or LZMA)
  int deletedFiles = 0;
  int unchangedFiles = 0;
  int packages = 0;
  int64_t packageBytes = 0;
};

// Writes "patchinfo_<from>_<to>.ini" (enciphered) and the zip packages of the step from oldDir to
// newDir into outDir (all system paths; versions in code page 936). Files only in newDir are
// kind 1, changed files kind 2, files only in oldDir kind 3; the game information file
// "GameInfo.ini" is installed last, so that a client names the new version only once every other
// file is in place. False with a message when the folders cannot be read, a game information
// file names another version than given, or an output cannot be written.
bool BuildPatchStep(const std::string& oldDir, const std::string& newDir, const std::string& from,
                    const std::string& to, const std::string& outDir, const PublishOptions& options,
                    PatchStepSummary* summary, std::string* error);

// Writes the install page of a client folder below outDir: "version" (holding the version) and
// "InstallPage_<version>\\" with the zip packages and their plain description
// "intallinfo_<version>.ini" (name, file count, size, MD5 of every package).
bool BuildInstallPage(const std::string& clientDir, const std::string& version, const std::string& outDir,
                      const PublishOptions& options, int* packages, std::string* error);
