// Reading a file's attributes without changing them.
#pragma once

#include <string>

namespace platform {

// True when the file (not a link) carries the read-only attribute, the owner's write permission
// being off: DeleteFile refuses such a file.
bool IsReadOnly(const std::string& path);

}  // namespace platform
