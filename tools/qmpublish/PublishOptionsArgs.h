// Options shared by the subcommands that write packages: --package-size, --lzma-block, --lzma-preset.
#pragma once

#include <string>

#include "patch/PatchStepBuilder.h"
#include "tools/qmpublish/CommandLine.h"

namespace qmpublish {

// The option specs to add to a command's parser.
std::vector<OptionSpec> PublishOptionSpecs();
// Reads the options into options (defaults where absent); false with a message for a bad value.
bool ReadPublishOptions(const CommandLine& cl, PublishOptions* options, std::string* error);

}  // namespace qmpublish
