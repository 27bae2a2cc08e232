/*
 * Runs the start button's sequence: a possible Visual C++ runtime prompt and installer run on the
 * window's thread, then the game start on a second thread that reports the result through the
 * backend and closes the launcher window whether or not the start worked. m_starting keeps a
 * second click from starting another thread, and m_finished tells the window's teardown when the
 * thread has made its last view call.
 */
#include "launcher/ui/GameStarter.h"

#include <cstdio>

#include "common/base/LaunchLog.h"
#include "common/base/LauncherConfig.h"
#include "common/notifications/LauncherEvents.h"
#include "launcher/ui/LauncherIds.h"
#include "launcher/ui/ProgressTexts.h"
#include "launcher/ui/VcRuntimeCheck.h"
#include "platform/codepage.h"
#include "platform/folders.h"

namespace {

const char16_t kStartFailedText[] = u"启动游戏失败了！！！请稍后重试";

// The executable's folder: the path up to its last backslash.
std::string FolderOf(const std::string& path) {
  // For kGameExecutable this gives "..\\client".
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// GameCommandLine(false) gives "..\\client\\Gearhollow.exe " with its trailing blank; true appends
// "-force-d3d12" after that blank.
std::string GameCommandLine(bool forceDirect3D12) {
  std::string commandLine = std::string(kGameExecutable) + " ";
  if (forceDirect3D12) commandLine += "-force-d3d12";
  return commandLine;
}

GameStarter::~GameStarter() {
  WaitForStartThread();
}

void GameStarter::WaitForStartThread() {
  if (m_thread.joinable()) m_thread.join();
}

void GameStarter::OnStartButton() {
  if (m_starting) return;
  // The prompt is skipped once the cached value is 1, which only a refusal writes; after an
  // accepted install the runtime is checked again on the next click.
  if (!HasVcRuntime2013x64() && ReadCacheInt(kVcCacheSection, kVcCacheKey) != 1) {
    WriteLaunchLog("%s", platform::Utf16ToCp936(u"状态333").c_str());
    int answer =
        m_view.ShowBox(u"提示", u"检测到您的电脑缺少VC++组件，建议点击确认并安装支持组件，以保证游戏能正常运行！！",
                       kBoxLayoutStandard);
    if (answer == kBoxConfirm) {
      // The window stays on this call while the installer runs.
      m_backend.RunProgramAndWait(kVcRedistProgram, platform::CurrentDirectory(), kVcRedistWaitMs);
    } else {
      WriteCacheInt(kVcCacheSection, kVcCacheKey, 1);
    }
  }
  m_starting = true;
  // Any earlier thread is joined first, since assigning to a joinable std::thread ends the
  // program.
  WaitForStartThread();
  m_thread = std::thread([this] {
    StartGameThread();
    // m_finished is set only after StartGameThread returns, that is after its last view call.
    m_finished = true;
  });
}

void GameStarter::StartGameThread() {
  const std::string commandLine = GameCommandLine(WantsDirect3D12());
  const std::string directory = FolderOf(kGameExecutable);
  WriteLaunchLog("start patch qelvar= %s ,cmdline =%s", directory.c_str(), commandLine.c_str());
  int error = 0;
  if (m_backend.StartProgram(commandLine, directory, &error)) {
    m_backend.ReportEvent(LE_GameStartSuccess, u"", EventDelivery::Async);
    m_view.CloseWindow();
    return;
  }
  char code[32];
  // The start error travels as decimal text, so error 2 becomes "2".
  std::snprintf(code, sizeof code, "%d", error);
  m_backend.ReportEvent(LE_GameStartError, AsciiText(code), EventDelivery::Async);
  m_view.SetLabelText(IDC_STATUS, kStartFailedText);
  m_view.ShowBox(u"提示", kStartFailedText, kBoxLayoutStandard);
  m_view.CloseWindow();
}
