// The LZMA block container reader: a package file unpacked in place below the patch engine's
// scratch folder "TempUpdata\Unzip".
#include <cstdint>
#include <string>

#include "FuzzSandbox.h"
#include "patch/LzmaContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  const std::string source = "TempUpdata/Unzip/client/data.pak";
  sandbox.WriteFile(source, data, size);

  CheckIsLzma("TempUpdata\\Unzip\\client\\data.pak");
  if (!DoUnLzma("client\\data.pak") &&
      sandbox.ReadFile(source) != std::string(reinterpret_cast<const char*>(data), size)) {
    qmfuzz::Fail("a refused container was changed");
  }
  sandbox.CheckContained({"TempUpdata"});
  return 0;
}
