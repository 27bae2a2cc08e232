// qmpublish patch OLD NEW --from A --to B --out OUT: one step of the patch chain.
#include <cstdio>

#include "patch/PatchStepBuilder.h"
#include "platform/codepage.h"
#include "tools/qmpublish/CommandLine.h"
#include "tools/qmpublish/Commands.h"
#include "tools/qmpublish/PublishOptionsArgs.h"
#include "tools/qmpublish/ToolSupport.h"

namespace qmpublish {
namespace {

// Passed to UsageError and Fail, so messages of this command say "patch".
const char kName[] = "patch";
const char kUsage[] =
    "Usage: qmpublish patch OLD NEW --from A --to B --out OUT [--package-size MiB]\n"
    "                 [--lzma-block MiB] [--lzma-preset N]\n"
    "\n"
    "Writes the patch step from version A (folder OLD) to version B (folder NEW) into OUT, the\n"
    "server's AutoPatch_A_B folder: the enciphered description patchinfo_A_B.ini and the zip\n"
    "packages patch_A_B_<n>.zip (at most --package-size MiB of payload each, default 256).\n"
    "\n"
    "Files only in NEW are new (kind 1), changed files updated (kind 2), files only in OLD\n"
    "deleted (kind 3). A changed file ships as an RVXD delta (xdelta3) when that is smallest;\n"
    "other files ship as LZMA block containers (blocks of --lzma-block MiB, default 8, which\n"
    "bounds the launcher's memory; preset --lzma-preset, default 6) when that is smaller, else\n"
    "as they are. The folders are the game root: when they hold GameInfo.ini it must name A\n"
    "and B, and NEW's copy is installed last, so that the client names B once the step is done.\n";

}  // namespace

// Returns kExitOk after printing the step's counts. Argument mistakes go through UsageError and
// later failures through Fail.
int RunPatch(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  // The shared package options plus --from, --to and --out, with -o as its short form.
  std::vector<OptionSpec> specs = PublishOptionSpecs();
  specs.push_back({{"--from"}, true});
  specs.push_back({{"--to"}, true});
  specs.push_back({{"-o", "--out"}, true});
  if (!cl.Parse(args, specs, &error)) return UsageError(kName, error);
  if (cl.HelpRequested()) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // OLD is the first positional folder and NEW the second.
  if (cl.Positional().size() != 2) return UsageError(kName, "expected the folders OLD and NEW");
  if (!cl.Has("--from") || !cl.Has("--to")) return UsageError(kName, "--from and --to are required");
  if (!cl.Has("--out")) return UsageError(kName, "--out OUT is required");
  PublishOptions options;
  if (!ReadPublishOptions(cl, &options, &error)) return UsageError(kName, error);
  std::string from, to;
  // The || stops at the first bad version, so error holds only that version's message.
  if (!CheckVersionText(cl.Value("--from"), &from, &error) || !CheckVersionText(cl.Value("--to"), &to, &error)) {
    return Fail(kName, error);
  }
  // Compared after checking, on the checked texts.
  if (from == to) return Fail(kName, "--from and --to name the same version");
  // This is only a warning; the step is still built.
  WarnWhenDeltaToolMissing(kName);
  PatchStepSummary summary;
  // All three paths become system paths. The builder's message comes back in code page 936 and is
  // converted for printing.
  if (!BuildPatchStep(SystemPathOf(cl.Positional()[0]), SystemPathOf(cl.Positional()[1]), from, to,
                      SystemPathOf(cl.Value("--out")), options, &summary, &error)) {
    return Fail(kName, platform::Cp936ToUtf8(error));
  }
  // packageBytes is cast so that it matches %lld whatever type int64_t is.
  std::printf("patch %s -> %s: %d new, %d by delta, %d whole, %d deleted, %d unchanged; %d packages, %lld bytes\n",
              cl.Value("--from").c_str(), cl.Value("--to").c_str(), summary.newFiles, summary.deltaFiles,
              summary.wholeFiles, summary.deletedFiles, summary.unchangedFiles, summary.packages,
              static_cast<long long>(summary.packageBytes));
  return kExitOk;
}

}  // namespace qmpublish
