// Hard links: a second name for an existing file, without copying its bytes.
#pragma once

#include <string>

namespace platform {

// Makes newPath a second name of the file existing (both system paths, same volume). False when
// newPath exists already, the volume does not support links or the paths lie on different volumes.
bool CreateHardLink(const std::string& existing, const std::string& newPath);

}  // namespace platform
