// The version file the servers publish (a version text of at most 63 bytes).
#include <cstdint>
#include <string>

#include "FuzzSandbox.h"
#include "Procedure/ServerLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  sandbox.WriteFile("version", data, size);
  std::string version;
  const bool ok = ReadVersionFile("version", &version);
  if (ok && (size >= 64 || version.size() > 63)) qmfuzz::Fail("a version file of 64 bytes or more was read");
  sandbox.CheckContained({"version"});
  return 0;
}
