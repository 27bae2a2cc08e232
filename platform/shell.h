// Opening a web page or a document with the desktop's default handler.
#pragma once

#include <string>

namespace platform {

// Starts xdg-open detached; false when there is no handler.
bool OpenWithDefaultHandler(const std::string& urlOrPath);

}  // namespace platform
