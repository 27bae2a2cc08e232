// The enciphered-file reader: deciphering in place, the header check and the working copy.
// The first byte of the input says how the rest becomes the file: 0 as it is, 1 enciphered
// with the launcher's key as it is (the fuzzer then controls the deciphered header), 2 made
// into a whole information file of that body (magic and a matching check text).
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzSandbox.h"
#include "patch/InfoCrypt.h"
#include "platform/path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  qmfuzz::Sandbox& sandbox = qmfuzz::Sandbox::Instance();
  sandbox.Reset();
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);

  const int mode = data[0] % 3;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file = body;
  if (mode == 1) {
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(file[i] ^ key[i % kInfoKeySize]);
  } else if (mode == 2) {
    std::string whole;
    if (!EncipherInfoText(key, file, &whole)) return 0;
    file = whole;
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  sandbox.WriteFile("info.ini", bytes, file.size());

  unsigned char header[kInfoHeaderSize];
  const bool enciphered = file.size() >= kInfoHeaderSize && CheckCryptHead(bytes, key, header);
  const bool ok = UnCyptInfoFile(key, "info.ini");
  if (!enciphered && sandbox.ReadFile("info.ini") != file) qmfuzz::Fail("a plain file was changed");
  if (mode == 2 && !ok) qmfuzz::Fail("a file enciphered by the publisher's side was refused");
  if (mode == 2 && sandbox.ReadFile("info.ini") != body) qmfuzz::Fail("deciphering did not give back the body");

  // The working copy of the game information file (a name of its own in the temporary folder),
  // deleted again by its destructor.
  sandbox.WriteFile("GameInfo.ini", bytes, file.size());
  {
    InfoWorkingCopy copy("GameInfo.ini");
    const std::string copyName = "tmp/" + platform::BaseName(copy.Path());
    if (mode == 2 && (!copy.Deciphered() || sandbox.ReadFile(copyName) != body)) {
      qmfuzz::Fail("the working copy does not hold the body");
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.work() + "/tmp")) {
    if (entry.path().filename().string().rfind(kInfoWorkingCopyName, 0) == 0) {
      qmfuzz::Fail("the working copy stayed behind");
    }
  }
  if (sandbox.ReadFile("GameInfo.ini") != file) qmfuzz::Fail("the working copy changed its source");
  sandbox.CheckContained({"info.ini", "GameInfo.ini"});
  return 0;
}
