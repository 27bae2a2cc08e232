// The patch and install descriptions (deciphered in place first) and the package list the
// procedures read from them with the profile functions.
#include <cstdint>
#include <string>

#include "FuzzSandbox.h"
#include "Procedure/PackageList.h"
#include "patch/RvPatchInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();

  sandbox.WriteFile("patchinfo.ini", data, size);
  RvPatchInfo patch;
  patch.InputPatchInfoFile("patchinfo.ini");
  for (const PatchPackageInfo& package : patch.GetPackages()) {
    if (package.m_files.size() > 1000000) qmfuzz::Fail("more file records than a small input can hold");
  }

  sandbox.WriteFile("intallinfo.ini", data, size);
  RvPatchInfo install;
  install.InputPackageInfoFile("intallinfo.ini");

  // The procedures read the package list from the deciphered description.
  const int count = ReadPackageCount("intallinfo.ini");
  double total = 0;
  int bad = -1;
  SumPackageSizes("intallinfo.ini", count, &total, &bad);
  sandbox.CheckContained({"patchinfo.ini", "intallinfo.ini"});
  return 0;
}
