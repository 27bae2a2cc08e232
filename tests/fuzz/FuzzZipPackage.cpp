// Zip package unpacking. Besides the sandbox's own check, every entry name the unpacker
// accepts is resolved the way the platform layer resolves it and must stay below the
// destination folder (or name the folder itself).
#include <zzip/zzip.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSandbox.h"
#include "patch/PackagePath.h"
#include "patch/ZipPackage.h"
#include "platform/path.h"

namespace {

void CheckEntryNamesStayInside(const char* archive) {
  zzip_error_t error = ZZIP_NO_ERROR;
  ZZIP_DIR* dir = zzip_dir_open(archive, &error);
  if (!dir) return;
  ZZIP_DIRENT dirent;
  while (zzip_dir_read(dir, &dirent)) {
    const std::string name = dirent.d_name ? dirent.d_name : "";
    if (!IsContainedRelativePath(name)) continue;
    const std::filesystem::path resolved =
        std::filesystem::path(platform::NativePath("out\\" + name)).lexically_normal();
    const std::string text = resolved.string();
    // "." names the destination itself: it passes, and opening it as a file fails.
    if (text.compare(0, 4, "out/") != 0) {
      zzip_dir_close(dir);
      qmfuzz::Fail("the entry '" + name + "' is accepted but resolves to " + text);
    }
  }
  zzip_dir_close(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  sandbox.WriteFile("package.zip", data, size);
  UnComPress("package.zip", "out");
  CheckEntryNamesStayInside("package.zip");
  sandbox.CheckContained({"package.zip", "out"});
  return 0;
}
