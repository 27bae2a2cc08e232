// qmpublish encipher IN -o OUT: the enciphered form of a plain information file.
#include <cstdio>

#include "patch/InfoCrypt.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Passed to UsageError and Fail, so messages of this command say "encipher".
const char kName[] = "encipher";
const char kUsage[] =
    "Usage: qmpublish encipher IN -o OUT\n"
    "\n"
    "Writes OUT, the enciphered form of the plain information file IN, with the launcher's key.\n"
    "Every byte i of OUT is the byte i of the deciphered form XOR key[i mod 128]. The deciphered\n"
    "form is a 100-byte header followed by IN's bytes unchanged:\n"
    "\n"
    "  bytes  0-15  \"SEPCIAL_FILE_HD\" and a zero byte (the magic)\n"
    "  bytes 16-23  the body size, 8 upper-case hexadecimal digits, most significant first\n"
    "  bytes 24-31  the check text: the body's CRC-32 as 8 upper-case hexadecimal digits,\n"
    "               least significant byte first (\"2639F4CB\" for the body 123456789)\n"
    "  bytes 32-99  zero\n"
    "\n"
    "The launcher examines only the magic and the check text. IN must be smaller than\n"
    "31,457,180 bytes (an information file stays below 30 MiB) and must not be enciphered already.\n";

}  // namespace

// Checks run in the same order as in decipher: parse, help, exactly one input, then the required
// -o. OUT is written only after enciphering succeeded.
int RunEncipher(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!cl.Parse(args, {{{"-o", "--output"}, true}}, &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1) return UsageError(kName, "expected exactly one input file");
  if (!cl.Has("--output")) return UsageError(kName, "-o OUT is required");

  std::string plain;
  if (!ReadWholeFile(cl.Positional()[0], &plain, &error)) return Fail(kName, error);
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  unsigned char header[kInfoHeaderSize];
  // Refuses an input that already deciphers to a valid header, so running encipher twice cannot
  // wrap a file in two layers. The size test keeps CheckCryptHead from reading past a short input.
  if (plain.size() >= kInfoHeaderSize &&
      CheckCryptHead(reinterpret_cast<const unsigned char*>(plain.data()), key, header)) {
    return Fail(kName, cl.Positional()[0] + " is enciphered already");
  }
  std::string enciphered;
  // A false return is reported as too large. The limit counts the 100-byte header, which is why
  // the usage allows IN 100 bytes fewer than decipher accepts (31,457,280 − 100 = 31,457,180).
  if (!EncipherInfoText(key, plain, &enciphered)) {
    return Fail(kName, cl.Positional()[0] + " is too large for an information file (30 MiB with the header)");
  }
  // Reached only once enciphering succeeded, so a refused input leaves no OUT behind.
  if (!WriteNewFile(cl.Value("--output"), enciphered, &error)) return Fail(kName, error);
  return kExitOk;
}

}  // namespace qmpublish
