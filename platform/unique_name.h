// Names that no other run uses at the same time: for working copies in shared folders such as
// the temporary folder.
#pragma once

#include <string>

namespace platform {

// A text unique to this call within the machine's running processes: the process id and a
// per-process counter ("<pid>-<n>"), digits and "-" only.
std::string UniqueRunSuffix();

}  // namespace platform
