// qmsample OUT_DIR --release N --version V --stub GAME_PROGRAM [--files N] [--size-mb N]
// Writes release N (0, 1, 2, ...) of the sample game client into OUT_DIR.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/gamestub/SampleClient.h"

namespace {

int Usage() {
  std::fputs(
      "Usage: qmsample OUT_DIR --release N --version V --stub GAME_PROGRAM [--files N] [--size-mb N]\n"
      "\n"
      "Writes release N (0 for the first) of the sample game client into OUT_DIR, laid out as the\n"
      "game root's content: client/Gearhollow.exe (a copy of GAME_PROGRAM), client/Gearhollow_Data/\n"
      "version.txt (V) and about N files of together about the given size (defaults 300 files,\n"
      "200 MB). Each later release patches, rewrites, adds and removes files of the one before.\n",
      stderr);
  // Exit status 2 is returned for every kind of wrong command line.
  return 2;
}

bool ReadCount(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  // Rejects an empty value, trailing characters after the number, and anything outside low to
  // high. *value may still be changed when the check fails.
  return *text != '\0' && *end == '\0' && *value >= low && *value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, version, stub;
  // A release of -1 means --release was never given; files and sizeMb start at the defaults named
  // in the usage text.
  long release = -1, files = 300, sizeMb = 200;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--release" && hasValue) {
      if (!ReadCount(argv[++i], 0, 100, &release)) return Usage();
    } else if (arg == "--version" && hasValue) {
      version = argv[++i];
    } else if (arg == "--stub" && hasValue) {
      stub = argv[++i];
    } else if (arg == "--files" && hasValue) {
      if (!ReadCount(argv[++i], 10, 100000, &files)) return Usage();
    } else if (arg == "--size-mb" && hasValue) {
      if (!ReadCount(argv[++i], 1, 100000, &sizeMb)) return Usage();
    } else if (out.empty() && !arg.empty() && arg[0] != '-') {
      out = arg;
    } else {
      return Usage();
    }
  }
  if (out.empty() || release < 0 || version.empty() || stub.empty()) return Usage();
  SampleOptions options;
  options.files = static_cast<int>(files);
  // Shifted as a 64-bit value, so even 100000 MB (about 1.05e11 bytes) does not overflow.
  options.totalBytes = static_cast<int64_t>(sizeMb) << 20;
  std::string error;
  if (!WriteSampleRelease(out, static_cast<int>(release), version, stub, options, &error)) {
    std::fprintf(stderr, "qmsample: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
