#include "launcher/ui/WindowCommands.h"

#include "build_config.h"
#include "common/base/FileHelpers.h"
#include "launcher/ui/LauncherIds.h"
#include "platform/codepage.h"
#include "platform/folders.h"

namespace {
const char16_t kRepairTitle[] = u"修复提示";
const char16_t kCacheTitle[] = u"清理缓存提示";
}  // namespace

std::string LocalCacheFolder() {
  std::u16string appData = platform::Cp936ToUtf16(platform::AppDataFolder());
  // Cut after the last separator: the folder that holds the roaming folder, with its separator.
  size_t slash = appData.find_last_of(u"\\/");
  std::u16string parent = slash == std::u16string::npos ? std::u16string() : appData.substr(0, slash + 1);
  return platform::Utf16ToCp936(parent + u"LocalLow\\Unity\\Orvex_铁原");
}

bool WindowCommands::OnCommand(int commandId) {
  switch (commandId) {
    case IDC_CLOSE_BUTTON:
      OnClose();
      return true;
    case CMD_REPAIR:
      OnRepair();
      return true;
    case CMD_STORE_PAGE:
      m_backend.OpenPage(QM_STORE_PAGE_URL);
      return true;
    case CMD_COMMUNITY_PAGE:
      m_backend.OpenPage(QM_COMMUNITY_PAGE_URL);
      return true;
    case CMD_CLEAR_CACHE:
      OnClearCache();
      return true;
    case CMD_MESSENGER:
      return true;  // no command; its hover shows the QR-code picture
    default:
      return false;
  }
}

void WindowCommands::OnClose() {
  if (m_operation.Get() == OP_READY) {
    if (m_view.ShowBox(u"提示", u"\r\n是否确认退出?", kBoxLayoutStandard) == kBoxConfirm) m_view.CloseWindow();
    return;
  }
  int answer = m_view.ShowBox(u"提示", u"\r\n直接退出会中断游戏资源下载，是否确认退出?", kBoxLayoutExit);
  if (answer == kBoxTray) m_view.HideWindow();
  if (answer == kBoxExit) m_view.CloseWindow();
}

void WindowCommands::OnRepair() {
  if (m_operation.Get() == OP_GAME_INSTALL) {
    m_view.ShowBox(kRepairTitle, u"当前正在下载客户端，无法使用修复功能，请下载完成后使用", kBoxLayoutStandard);
    return;
  }
  if (m_view.ShowBox(kRepairTitle,
                     u"您可以通过下面的“确定”按钮尝试解决客户端错误。\r\n客户端恢复可能需要一段时间，请稍候。",
                     kBoxLayoutRepair) != kBoxConfirm) {
    return;
  }
  // A procedure that still transfers keeps the one downloader: the repair is refused until it ends.
  if (m_backend.ProcedureBusy()) {
    m_view.ShowBox(kRepairTitle, u"当前正在更新，无法使用修复功能，请更新完成后使用", kBoxLayoutStandard);
    return;
  }
  m_flow.StartRepair(OP_GAME_REPAIR);
}

void WindowCommands::OnClearCache() {
  if (m_view.ShowBox(kCacheTitle, u"清理缓存可能会影响游戏体验，请谨慎选择", kBoxLayoutStandard) != kBoxConfirm) return;
  bool deleted = DeleteDirTree(LocalCacheFolder());
  m_view.ShowBox(kCacheTitle, deleted ? u"清理完成" : u"清理失败", kBoxLayoutStandard);
}

void WindowCommands::OnTrayNotify(uint32_t mouseEvent) {
  if (mouseEvent == kTrayLeftButtonDown) m_view.ShowWindow();
  // The right button's menu is the tray icon's own context menu (the window sets it up).
}
