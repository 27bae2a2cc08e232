// Applying a patch step of about 1 GiB of changes: the launcher's engine against the same work
// done by command-line tools (md5sum, bsdtar, xz, xdelta3, cp) in the same run.
// Prints "bench NAME: ours S s, PEER S s, ratio R" and "bench NAME: peak MiB M".
//
//   bench_patch_apply [WORKDIR] [--scale MiB] [--keep]   (default: $TMPDIR/qm-patch-bench, 1024 MiB)
//
// The step holds four kinds of changed files in equal parts: new compressible files (LZMA
// containers), files changed in a few places (deltas), files replaced by random data (whole)
// and compressible files rewritten (LZMA containers).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "StepVersions.h"
#include "patch/PatchStepBuilder.h"
#include "patch/RvPatchUser.h"

using namespace benchstep;

namespace {

// The engine alone, in a process of its own so that its peak memory is its own.
int EngineMain(const char* launcherDir) {
  fs::current_path(launcherDir);
  double start = Now();
  RvPatchUser engine(0);
  engine.SetClientDir("..\\game");
  engine.SetPatchInfo("patchinfo_v1_v2.ini", "..\\step");
  int result = engine.UpdatePatchFile();
  double seconds = Now() - start;
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);  // the largest xdelta3 run
  std::printf("ENGINE %d %.3f %ld %ld\n", result, seconds, PeakResidentKiB(), children.ru_maxrss);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--engine") == 0) return EngineMain(argv[2]);
  const char* tmp = std::getenv("TMPDIR");
  fs::path work = fs::path(tmp ? tmp : "/tmp") / "qm-patch-bench";
  uint64_t scaleMiB = 1024;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;  // leaves the folders for a closer look (the step is gone: the engine applied it)
    } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scaleMiB = std::strtoull(argv[++i], nullptr, 10);
    } else {
      work = argv[i];
    }
  }
  work = fs::absolute(work);
  const uint64_t fileSize = (scaleMiB << 20) / (kFilesPerGroup * 4);
  fs::remove_all(work);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("bench: preparing %llu MiB of changes in %s\n", static_cast<unsigned long long>(scaleMiB), work.c_str());
  std::fflush(stdout);

  // v1 and v2, the step, and the files the tools start from.
  MakeVersions(work, fileSize);
  double start = Now();
  PublishOptions options;
  options.lzma.preset = 1;
  PatchStepSummary summary;
  std::string error;
  if (!BuildPatchStep((work / "v1").string(), (work / "v2").string(), "v1", "v2", (work / "step").string(), options,
                      &summary, &error)) {
    std::fprintf(stderr, "bench: publishing failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("bench: published in %.1f s: %d new, %d by delta, %d whole; %d packages, %lld bytes\n", Now() - start,
              summary.newFiles, summary.deltaFiles, summary.wholeFiles, summary.packages,
              static_cast<long long>(summary.packageBytes));
  const fs::path peer = work / "peer";
  fs::create_directories(peer / "xz");
  fs::create_directories(peer / "vcdiff");
  for (int i = 0; i < kFilesPerGroup; ++i) {
    for (int group : {0, 3}) {
      const fs::path xz = peer / "xz" / (std::string(kGroups[group]) + std::to_string(i) + ".xz");
      if (!Run("sh -c \"xz -1 -T1 -c " + Quoted(work / "v2" / Name(group, i)).substr(0) + " > " + xz.string() + "\"")) {
        return 1;
      }
    }
    if (!Run("xdelta3 -e -s " + Quoted(work / "v1" / Name(1, i)) + " " + Quoted(work / "v2" / Name(1, i)) + " " +
             Quoted(peer / "vcdiff" / ("delta" + std::to_string(i))))) {
      return 1;
    }
  }
  if (!Run("cp -a " + Quoted(work / "v1") + " " + Quoted(work / "game")) ||
      !Run("cp -a " + Quoted(work / "v1") + " " + Quoted(peer / "client")) ||
      !Run("cp -a " + Quoted(work / "step") + " " + Quoted(peer / "step"))) {
    return 1;
  }
  fs::create_directories(work / "launcher");
  Run("sync");

  // Ours.
  std::string output;
  start = Now();
  if (!Run(Quoted(fs::canonical("/proc/self/exe")) + " --engine " + Quoted(work / "launcher"), &output)) return 1;
  const double ours = Now() - start;
  int result = -1;
  double engineSeconds = 0;
  long selfKiB = 0, childKiB = 0;
  const size_t at = output.rfind("ENGINE ");
  if (at == std::string::npos ||
      std::sscanf(output.c_str() + at, "ENGINE %d %lf %ld %ld", &result, &engineSeconds, &selfKiB, &childKiB) != 4 ||
      result != 0) {
    std::fprintf(stderr, "bench: the engine failed (%d)\n", result);
    return 1;
  }

  // The same work with the tools: package MD5s, extraction, LZMA and delta decoding, MD5 of every
  // result and of every delta's source, copying into the client, removing the working folder.
  std::string script = "set -e\ncd " + Quoted(peer) +
                       "\nmd5sum step/*.zip > /dev/null\nmkdir -p unzip out\n"
                       "for z in step/*.zip; do bsdtar -xf \"$z\" -C unzip; done\n";
  for (int i = 0; i < kFilesPerGroup; ++i) {
    for (int group : {0, 3}) {
      const std::string name = std::string(kGroups[group]) + std::to_string(i);
      script += "xz -d -T1 -c xz/" + name + ".xz > out/" + name + "\n";
    }
    script += "md5sum client/" + Name(1, i) + " > /dev/null\n";
    script += "xdelta3 -d -s client/" + Name(1, i) + " vcdiff/delta" + std::to_string(i) + " out/delta" +
              std::to_string(i) + "\n";
  }
  script += "md5sum out/* unzip/client/whole/* > /dev/null\n";
  for (int i = 0; i < kFilesPerGroup; ++i) {
    script += "mkdir -p client/client/new_lzma\n";
    script += "cp out/new_lzma" + std::to_string(i) + " client/" + Name(0, i) + "\n";
    script += "cp out/delta" + std::to_string(i) + " client/" + Name(1, i) + "\n";
    script += "cp unzip/" + Name(2, i) + " client/" + Name(2, i) + "\n";
    script += "cp out/rewritten_lzma" + std::to_string(i) + " client/" + Name(3, i) + "\n";
  }
  script += "rm -rf unzip out\n";
  FILE* f = std::fopen((peer / "apply.sh").c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  Run("sync");
  start = Now();
  if (!Run("sh " + Quoted(peer / "apply.sh"))) return 1;
  const double tools = Now() - start;

  std::printf("bench patch_apply_%lluMiB: ours %.3f s, tools %.3f s, ratio %.3f\n",
              static_cast<unsigned long long>(scaleMiB), ours, tools, ours / tools);
  std::printf("bench patch_apply_%lluMiB: peak MiB %.1f\n", static_cast<unsigned long long>(scaleMiB),
              static_cast<double>(selfKiB) / 1024.0);
  std::printf("bench patch_apply_xdelta3: peak MiB %.1f\n", static_cast<double>(childKiB) / 1024.0);
  std::printf("bench: engine time inside its process %.3f s; LZMA block %u MiB\n", engineSeconds,
              options.lzma.blockSize >> 20);
  if (!keep) fs::remove_all(work);
  return 0;
}
