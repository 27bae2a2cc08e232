#include "tools/qmupdate/ConsoleWindow.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "common/notifications/Notifications.h"
#include "common/notifications/ProcedureResults.h"
#include "platform/codepage.h"

namespace {

std::string Text(platform::WParam pointer) {
  return pointer ? platform::Cp936ToUtf8(reinterpret_cast<const char*>(pointer)) : std::string();
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string Mebibytes(const char* text) {
  double bytes = text ? std::atof(text) : 0;
  return Printf("%.1f MiB", bytes / 1048576.0);
}

}  // namespace

ConsoleWindow::ConsoleWindow(FILE* out) : m_out(out) {
  m_hWnd = platform::CreateMessageWindow(
      "QMUPDATE_CONSOLE", [this](uint32_t m, platform::WParam w, platform::LParam l) { return Handle(m, w, l); });
}

ConsoleWindow::~ConsoleWindow() {
  platform::DestroyMessageWindow(m_hWnd);
}

std::string ConsoleWindow::Describe(uint32_t message, platform::WParam w, platform::LParam l) {
  const char* lText = reinterpret_cast<const char*>(l);
  switch (message) {
    case NM_VERSION_NEW:
      return "target version: " + Text(w);
    case NM_VERSION_CURRENT:
      return "installed version: " + Text(w);
    case NM_REPAIR_FILE_COUNT:
      return Printf("checking %lu files", static_cast<unsigned long>(w));
    case NM_REPAIR_FILE_NAME:
      return "file: " + Text(w);
    case NM_REPAIR_FILE_STEP:
      return w == 2 ? Printf("  downloading file %ld", static_cast<long>(l))
                    : (w == 4 ? Printf("  replaced file %ld", static_cast<long>(l)) : std::string());
    case NM_LAUNCHER_SELF_PATCH_START:
      return "launcher self-patch started";
    case NM_GAME_PATCH_START:
      return "game update check started";
    case NM_GAME_REPAIR_START:
      return "game repair started";
    case NM_GAME_INSTALL_START:
      return "game install started";
    case NM_GAME_PATCH_UPDATING:
      return "updating the client";
    case NM_GAME_PATCH_DOWNLOAD_START:
      return "downloading a patch step";
    case NM_GAME_PATCH_TOTAL_SIZE:
      return "patch size: " + Mebibytes(lText);
    case NM_GAME_PATCH_FILE_COUNT:
      return Printf("patch packages: %ld", static_cast<long>(l));
    case NM_GAME_PATCH_FILE_INDEX:
      return Printf("patch package %ld ready", static_cast<long>(l));
    case NM_GAME_PATCH_DOWNLOADED_SIZE:
      return "downloaded: " + Mebibytes(lText);
    case NM_GAME_INSTALL_TOTAL_SIZE:
      return "install size: " + Mebibytes(lText);
    case NM_GAME_INSTALL_PACKAGE_COUNT:
      return Printf("install packages: %ld", static_cast<long>(l));
    case NM_GAME_INSTALL_DOWNLOADED_SIZE:
      return "downloaded: " + Mebibytes(lText);
    case NM_GAME_INSTALL_PACKAGE_DONE:
      return Printf("install package %ld ready", static_cast<long>(l));
    case NM_GAME_INSTALL_DOWNLOAD_BEGIN:
      return "downloading a package";
    case NM_PATCH_UPDATE_START:
      return "applying the patch";
    case NM_PATCH_UNZIP:
      return "unpacking packages";
    case NM_PATCH_ANALYSE:
      return "preparing files";
    case NM_PATCH_COPY:
      return "installing files";
    case NM_PATCH_CLEANUP:
      return "removing obsolete files";
    case NM_PATCH_FILE_TOTAL:
      return Printf("  %d items", l ? *reinterpret_cast<const int32_t*>(l) : 0);
    case NM_INSTALL_PAGE_START:
      return "unpacking the install page";
    case NM_INSTALL_PAGE_COUNT:
      return Printf("  %d packages", l ? *reinterpret_cast<const int32_t*>(l) : 0);
    case NM_INSTALL_PAGE_INDEX:
      return Printf("  unpacking package %ld", static_cast<long>(l));
    case NM_INSTALL_PAGE_MISSING:
      return "a package is missing";
    case NM_INSTALL_PAGE_UNZIP_FAIL:
      return "a package cannot be unpacked";
    case NM_INSTALL_PAGE_DONE:
      return "install page unpacked";
    case NM_DOWNLOAD_SPEED:
      return "speed: " + Text(static_cast<platform::WParam>(l)) + "B/s";
    default:
      break;
  }
  if (const char* reason = ReasonWordOf(message)) return std::string("failed: ") + reason;
  switch (message) {
    case NM_LAUNCHER_SELF_PATCH_NONEED:
      return "launcher is current";
    case NM_LAUNCHER_SELF_PATCH_DONE:
      return "launcher updated";
    case NM_GAME_PATCH_NONEED:
      return "client is current";
    case NM_GAME_PATCH_DONE:
      return "client updated";
    case NM_GAME_REPAIR_NONEED:
      return "nothing needed repair";
    case NM_GAME_REPAIR_DONE:
      return "repair completed";
    case NM_GAME_INSTALL_DONE:
      return "install completed";
    default:
      return std::string();
  }
}

platform::LResult ConsoleWindow::Handle(uint32_t message, platform::WParam w, platform::LParam l) {
  if (message == NM_DOWNLOAD_PROGRESS) {
    // One line per 10 percent of each download is enough on a terminal.
    uint32_t total = static_cast<uint32_t>(l);
    uint32_t percent = total ? static_cast<uint32_t>(static_cast<uint64_t>(w) * 100 / total) : 0;
    if (percent / 10 != m_lastProgressPercent / 10 || percent < m_lastProgressPercent) {
      std::fprintf(m_out, "  %3u%% of %u bytes\n", percent, total);
      m_lastProgressPercent = percent;
    }
    return 0;
  }
  std::string line = Describe(message, w, l);
  if (!line.empty()) std::fprintf(m_out, "%s\n", line.c_str());
  std::fflush(m_out);
  if (onNotification) onNotification(message, w, l);
  return 0;
}
