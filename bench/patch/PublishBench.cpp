// Publishing a patch step of about 1 GiB of changes (the step bench_patch_apply applies): the
// publisher against the command-line composition that makes the same candidates one at a time:
// `xz -T1` at the same preset over every new and changed file, and `xdelta3 -e` over every
// changed file. Prints "bench NAME: ours S s, PEER S s, ratio R" and the publisher's peak memory.
//
//   bench_publish [WORKDIR] [--scale MiB] [--preset N] [--keep]
//                 (default: $TMPDIR/qm-publish-bench, 1024 MiB, preset 1)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "StepVersions.h"
#include "patch/PatchStepBuilder.h"

using namespace benchstep;

namespace {

// The publisher alone, in a process of its own so that its peak memory is its own.
int PublishMain(const char* work, unsigned preset) {
  PublishOptions options;
  options.lzma.preset = preset;
  PatchStepSummary summary;
  std::string error;
  const fs::path root = work;
  const double start = Now();
  if (!BuildPatchStep((root / "v1").string(), (root / "v2").string(), "v1", "v2", (root / "step").string(), options,
                      &summary, &error)) {
    std::fprintf(stderr, "bench: publishing failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("PUBLISHED %.3f %ld %d %d %d %d %lld\n", Now() - start, PeakResidentKiB(), summary.newFiles,
              summary.deltaFiles, summary.wholeFiles, summary.packages, static_cast<long long>(summary.packageBytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--publish") == 0) {
    return PublishMain(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  }
  const char* tmp = std::getenv("TMPDIR");
  fs::path work = fs::path(tmp ? tmp : "/tmp") / "qm-publish-bench";
  uint64_t scaleMiB = 1024;
  unsigned preset = 1;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      scaleMiB = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc) {
      preset = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      work = argv[i];
    }
  }
  work = fs::absolute(work);
  fs::remove_all(work);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("bench: preparing %llu MiB of changes in %s\n", static_cast<unsigned long long>(scaleMiB), work.c_str());
  MakeVersions(work, (scaleMiB << 20) / (kFilesPerGroup * 4));
  Run("sync");

  // The tools, one file at a time.
  std::string script = "set -e\ncd " + Quoted(work) + "\nmkdir -p peer\n";
  for (int group = 0; group < 4; ++group) {
    for (int i = 0; i < kFilesPerGroup; ++i) {
      const std::string name = Name(group, i);
      const std::string out = "peer/" + std::string(kGroups[group]) + std::to_string(i);
      script += "xz -" + std::to_string(preset) + " -T1 -c " + Quoted("v2/" + name) + " > " + out + ".xz\n";
      if (fs::exists(work / "v1" / name)) {
        script += "xdelta3 -e -s " + Quoted("v1/" + name) + " " + Quoted("v2/" + name) + " " + out + ".vcdiff\n";
      }
    }
  }
  FILE* f = std::fopen((work / "peer.sh").c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  double start = Now();
  if (!Run("sh " + Quoted(work / "peer.sh"))) return 1;
  const double tools = Now() - start;

  // Ours.
  std::string output;
  start = Now();
  if (!Run(Quoted(fs::canonical("/proc/self/exe")) + " --publish " + Quoted(work) + " " + std::to_string(preset),
           &output)) {
    return 1;
  }
  const double ours = Now() - start;
  double inside = 0;
  long peakKiB = 0;
  int newFiles = 0, deltaFiles = 0, wholeFiles = 0, packages = 0;
  long long packageBytes = 0;
  const size_t at = output.rfind("PUBLISHED ");
  if (at == std::string::npos ||
      std::sscanf(output.c_str() + at, "PUBLISHED %lf %ld %d %d %d %d %lld", &inside, &peakKiB, &newFiles, &deltaFiles,
                  &wholeFiles, &packages, &packageBytes) != 7) {
    std::fprintf(stderr, "bench: the publisher failed\n%s\n", output.c_str());
    return 1;
  }
  const std::string name = "publish_" + std::to_string(scaleMiB) + "MiB";
  std::printf("bench: %d new, %d by delta, %d whole; %d packages, %lld bytes; %u cores\n", newFiles, deltaFiles,
              wholeFiles, packages, packageBytes, std::thread::hardware_concurrency());
  std::printf("bench %s: ours %.3f s, xz -%u -T1 + xdelta3 -e %.3f s, ratio %.3f\n", name.c_str(), ours, preset, tools,
              ours / tools);
  std::printf("bench %s: peak MiB %.1f\n", name.c_str(), static_cast<double>(peakKiB) / 1024.0);
  if (!keep) fs::remove_all(work);
  return 0;
}
