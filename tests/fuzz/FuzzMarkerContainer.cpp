// The marker container: a package file copied without its leading markers.
#include <cstdint>
#include <string>

#include "FuzzSandbox.h"
#include "patch/MarkerContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  sandbox.WriteFile("in.pak", data, size);
  bool isDelta = false;
  if (!CopyWithoutMarkers("in.pak", "out\\client\\data.pak", &isDelta)) qmfuzz::Fail("a readable file was not copied");

  // Inputs are far smaller than one piece: the copy is the input less up to three markers.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string copy = sandbox.ReadFile("out/client/data.pak");
  const size_t removed = input.size() - copy.size();
  if (copy.size() > input.size() || removed % 5 != 0 || removed > 15 ||
      input.compare(removed, copy.size(), copy) != 0) {
    qmfuzz::Fail("the copy is not the input without its leading markers");
  }
  if (isDelta != (input.find(std::string("RVXD\0", 5)) < removed)) qmfuzz::Fail("the delta flag does not match");
  sandbox.CheckContained({"in.pak", "out"});
  return 0;
}
