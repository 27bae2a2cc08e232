/*
 * Wraps the URL or path in double quotes and hands it to xdg-open through StartProcess.
 */
#include "platform/shell.h"

#include "platform/process.h"

namespace platform {

bool OpenWithDefaultHandler(const std::string& urlOrPath) {
  std::string quoted = "\"" + urlOrPath + "\"";
  return StartProcess("xdg-open " + quoted, std::string());
}

}  // namespace platform
