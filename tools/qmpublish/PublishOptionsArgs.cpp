/*
 * Turns --package-size, --lzma-block and --lzma-preset into PublishOptions, with defaults and a
 * progress printer. A command adds PublishOptionSpecs to its parser first, so that
 * ReadPublishOptions can look the values up.
 */
#include "tools/qmpublish/PublishOptionsArgs.h"

#include <cstdlib>

#include "tools/qmpublish/ProgressPrinter.h"

namespace qmpublish {
namespace {

// A whole number within [low, high], or false.
bool ReadNumber(const CommandLine& cl, const std::string& key, long low, long high, long* value, std::string* error) {
  // An absent option leaves *value at the caller's default and succeeds.
  if (!cl.Has(key)) return true;
  const std::string text = cl.Value(key);
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  // Rejects empty text, trailing characters ("8M" stops strtol at 'M') and values outside the
  // range.
  if (text.empty() || *end != '\0' || n < low || n > high) {
    *error = key + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  *value = n;
  return true;
}

}  // namespace

std::vector<OptionSpec> PublishOptionSpecs() {
  return {{{"--package-size"}, true}, {{"--lzma-block"}, true}, {{"--lzma-preset"}, true}};
}

bool ReadPublishOptions(const CommandLine& cl, PublishOptions* options, std::string* error) {
  long packageMiB = 256, blockMiB = 8, preset = 6;
  // Zip entries and package sizes are 32-bit in the launcher's readers.
  if (!ReadNumber(cl, "--package-size", 1, 2000, &packageMiB, error) ||
      !ReadNumber(cl, "--lzma-block", 1, 256, &blockMiB, error) ||
      !ReadNumber(cl, "--lzma-preset", 0, 9, &preset, error)) {
    return false;
  }
  // MiB to bytes: 256 << 20 is 268,435,456, and the highest value, 2000, gives 2,097,152,000,
  // which stays below 2^31.
  options->packageSize = static_cast<int64_t>(packageMiB) << 20;
  options->lzma.blockSize = static_cast<uint32_t>(blockMiB) << 20;
  options->lzma.preset = static_cast<uint32_t>(preset);
  // Every command that reads these options gets a fresh printer, so its phase state starts empty.
  options->progress = MakeProgressPrinter();
  return true;
}

}  // namespace qmpublish
