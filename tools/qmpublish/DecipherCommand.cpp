// qmpublish decipher IN -o OUT: the plain body of an enciphered information file, checked.
#include <cstdio>

#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Passed to UsageError and Fail and printed in the not-enciphered note, so every message of this
// command names "decipher".
const char kName[] = "decipher";
const char kUsage[] =
    "Usage: qmpublish decipher IN -o OUT\n"
    "\n"
    "Deciphers the information file IN with the launcher's key and writes its plain body to OUT,\n"
    "as the launcher does: the body's CRC-32 must match the check text of the header, or the\n"
    "command fails (exit status 1) and writes nothing. A file that is not enciphered (shorter\n"
    "than 100 bytes, or without the magic) is copied unchanged, with a note on stderr. Files of\n"
    "31,457,280 bytes or more are refused, as the launcher refuses them. The format is told by\n"
    "'qmpublish encipher --help'.\n";

}  // namespace

// Returns kExitOk once OUT is written. Argument mistakes go through UsageError and every later
// failure through Fail, and OUT is written only at the very end.
int RunDecipher(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!cl.Parse(args, {{{"-o", "--output"}, true}}, &error)) return UsageError(kName, error);
  // Help is honoured once parsing has succeeded and before the argument checks, so "decipher
  // --help" needs no input file.
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1) return UsageError(kName, "expected exactly one input file");
  if (!cl.Has("--output")) return UsageError(kName, "-o OUT is required");
  const std::string input = cl.Positional()[0];

  std::string data;
  if (!ReadWholeFile(input, &data, &error)) return Fail(kName, error);
  // The file is refused before any deciphering, and nothing is written.
  if (data.size() >= kInfoFileLimit) return Fail(kName, input + " is 30 MiB or larger; the launcher refuses it");
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
  unsigned char header[kInfoHeaderSize];
  std::string body;
  // The size test short-circuits, so CheckCryptHead, which reads a whole header, never sees a
  // shorter file. On success it has filled header for the check below.
  if (data.size() < kInfoHeaderSize || !CheckCryptHead(bytes, key, header)) {
    std::fprintf(stderr, "qmpublish %s: note: %s is not enciphered; copied unchanged\n", kName, input.c_str());
    // Swapping moves the read bytes into body without a copy; data is not used again.
    body.swap(data);
  } else {
    body = DecipherInfoBody(key, bytes, data.size());
    // MakeStringHex runs only for a non-empty body, so an empty body compares as eight zeros.
    std::string crc = "00000000";  // the CRC-32 of an empty body
    if (!body.empty()) {
      crc.clear();
      RvChecksum_CRC::Instance()->MakeStringHex(body, crc);
    }
    // The header's check text and crc are compared as text. A mismatch returns before OUT is
    // created.
    if (crc != InfoCheckText(header)) {
      return Fail(kName, "check text mismatch in " + input + ": the header says '" + InfoHeaderLogText(header) +
                             "', the body's CRC-32 is " + crc + " (wrong key or damaged file)");
    }
  }
  if (!WriteNewFile(cl.Value("--output"), body, &error)) return Fail(kName, error);
  return kExitOk;
}

}  // namespace qmpublish
