// The game information file: version and file list, read through the working copy so that the
// file itself stays as it is.
#include <cstdint>
#include <string>

#include "FuzzSandbox.h"
#include "patch/InfoCrypt.h"
#include "patch/RvVersionRepairInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  sandbox.WriteFile("GameInfo.ini", data, size);

  RvVersionRepairInfo full;
  full.InputVerRepairInfoFile("GameInfo.ini");
  RvVersionRepairInfo versionOnly;
  versionOnly.InputVersionOnly("GameInfo.ini");

  if (sandbox.ReadFile("GameInfo.ini") != std::string(reinterpret_cast<const char*>(data), size)) {
    qmfuzz::Fail("reading changed the game information file");
  }
  if (sandbox.Exists("tmp/" + std::string(kInfoWorkingCopyName))) qmfuzz::Fail("the working copy stayed behind");
  sandbox.CheckContained({"GameInfo.ini"});
  return 0;
}
