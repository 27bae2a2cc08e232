// qmpublish version V -o FILE: a version file.
#include <cstdio>

#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

const char kName[] = "version";
const char kUsage[] =
    "Usage: qmpublish version V -o FILE\n"
    "\n"
    "Writes the version file FILE holding the version V (code page 936) and CR LF. The launcher\n"
    "reads at most 63 bytes of a version file and removes blanks, so V must be at most 61 bytes\n"
    "and hold no blanks; '#', ',', '\\' and '/' are refused as in 'qmpublish filelist'.\n";

// The launcher reads at most 63 bytes of a version file. Two of them go to CR LF, which leaves 61
// for the version.
constexpr size_t kMaxVersionFile = 63;

}  // namespace

int RunVersion(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  if (!cl.Parse(args, {{{"-o", "--output"}, true}}, &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (cl.Positional().size() != 1) return UsageError(kName, "expected exactly one version");
  if (!cl.Has("--output")) return UsageError(kName, "-o FILE is required");
  std::string version;
  // The CheckVersionText checks come first, so a version with blanks or separators is refused
  // before its length is looked at.
  if (!CheckVersionText(cl.Positional()[0], &version, &error)) return Fail(kName, error);
  const std::string text = version + "\r\n";
  // For example, "1.2.3" gives "1.2.3\r\n", which is 7 bytes. A 62-byte version gives 64 bytes and
  // is refused; the message states the version's own size, 62.
  if (text.size() > kMaxVersionFile) {
    return Fail(kName, "the version is " + std::to_string(version.size()) + " bytes; at most 61 fit a version file");
  }
  if (!WriteNewFile(cl.Value("--output"), text, &error)) return Fail(kName, error);
  return kExitOk;
}

}  // namespace qmpublish
