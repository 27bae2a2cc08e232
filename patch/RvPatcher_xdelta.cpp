#include "patch/RvPatcher_xdelta.h"

#include <cstdio>
#include <vector>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/MarkerContainer.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/program_lookup.h"

namespace {

constexpr const char* kSource = "RvPatcher_xdelta";
constexpr const char* kToolName = "xdelta3";
// The tool could not be started (the status of a run that never happened).
constexpr int kToolNotRun = -1;

// One argument of a command line, quoted so that the platform's parser gives it back unchanged:
// backslashes before a quote are doubled (a path's two-byte characters may end in 0x5C).
std::string Quote(const std::string& argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

// The tool gets the paths with "/" separators; code page 936 is kept, the platform converts it.
std::string ToolPath(const std::string& systemPath) {
  return platform::SystemPath(platform::NativePath(systemPath));
}

// Runs xdelta3 with the arguments after its name; the tool's exit status, or kToolNotRun when
// it cannot run. The tool is looked for at every run, so that installing it needs no restart.
int RunTool(const char* mode, const std::string& first, const std::string& second, const std::string& third) {
  const std::string tool = RvPatcher_xdelta::FindTool();
  if (tool.empty()) {
    WriteLaunchLog("FILE =%s, Line =%d,%s", kSource, __LINE__, RvPatcher_xdelta::MissingToolText().c_str());
    return kToolNotRun;
  }
  std::string commandLine = Quote(tool) + " -v " + mode + " -s " + Quote(ToolPath(first)) + " " +
                            Quote(ToolPath(second)) + " " + Quote(ToolPath(third));
  std::string output;
  int status = kToolNotRun;
  if (!platform::RunHidden(commandLine, std::string(), &output, &status)) return kToolNotRun;
  return status;
}

}  // namespace

RvPatcher_xdelta* RvPatcher_xdelta::Instance() {
  static RvPatcher_xdelta* instance = new RvPatcher_xdelta();
  return instance;
}

std::string RvPatcher_xdelta::FindTool() {
  return platform::FindProgram(kToolName);
}

std::string RvPatcher_xdelta::MissingToolText() {
  return "xdelta3 not found: the delta tool xdelta3 is neither beside this program nor on PATH; "
         "install the Debian package xdelta3 (apt-get install xdelta3)";
}

int RvPatcher_xdelta::GetType() {
  return 2;
}

int RvPatcher_xdelta::ApplyDelta(const std::string& source, const std::string& delta, const std::string& target) {
  // The tool refuses to overwrite an existing output file.
  if (FileExists(target)) platform::DeleteFile(target);
  int status = RunTool("-d", source, delta, target);
  if (status == 0) return 0;
  WriteLaunchLog("FILE =%s, Line =%d,xdelta Fail ErrorCode = %d", kSource, __LINE__, status);
  return 2;
}

int RvPatcher_xdelta::MakeDelta(const std::string& source, const std::string& target, const std::string& delta) {
  if (source.empty() || target.empty() || delta.empty()) return 3;
  if (FileExists(delta)) platform::DeleteFile(delta);
  int status = RunTool("-e", source, target, delta);
  if (status != 0) {
    WriteLaunchLog("FILE =%s, Line =%d,xdelta Fail ErrorCode = %d", kSource, __LINE__, status);
    return 2;
  }
  int64_t size = platform::FileSize(delta);
  platform::FileHandle file = size < 0 ? platform::FileHandle() : platform::OpenFile(delta, "rb");
  if (!file) {
    int error = platform::LastError();
    WriteLaunchLog("xdelta open file Fail ErrorCode = %d", error);
    WriteLaunchLog("FILE =%s, Line =%d,xdelta open file Fail ErrorCode = %d", kSource, __LINE__, error);
    return 4;
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    WriteLaunchLog("FILE =%s, Line =%d,xdelta Fail fread Fail  ErrorCode = %d", kSource, __LINE__,
                   platform::LastError());
    return 7;
  }
  file.Close();
  file = platform::OpenFile(delta, "wb");
  if (!file) {
    WriteLaunchLog("FILE =%s, Line =%d,xdelta Fail open Fail  ErrorCode = %d", kSource, __LINE__,
                   platform::LastError());
    return 4;
  }
  bool ok = std::fwrite(kDeltaMarker, 1, sizeof kDeltaMarker, file.get()) == sizeof kDeltaMarker &&
            std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  ok = file.Close() && ok;
  if (!ok) {
    WriteLaunchLog("FILE =%s, Line =%d,xdelta Fail Write Fail  ErrorCode = %d", kSource, __LINE__,
                   platform::LastError());
    return 7;
  }
  return 0;
}
