// The start button: the Visual C++ runtime check with its one-time prompt and installer run,
// then the game start on a thread of its own, after which the launcher closes.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherView.h"

constexpr char kGameExecutable[] = "..\\client\\Gearhollow.exe";
constexpr char kVcRedistProgram[] = "vcredist.exe";
constexpr uint32_t kVcRedistWaitMs = 120000;
constexpr char16_t kVcCacheSection[] = u"QM_VC_Install_type";
constexpr char16_t kVcCacheKey[] = u"QMLauncher_GH_Loacl";

// The game's command line: the executable, one blank, and "-force-d3d12" when asked for.
std::string GameCommandLine(bool forceDirect3D12);

class GameStarter {
 public:
  GameStarter(LauncherView& view, LauncherBackend& backend) : m_view(view), m_backend(backend) {}
  ~GameStarter();  // waits for a start thread still running
  GameStarter(const GameStarter&) = delete;
  GameStarter& operator=(const GameStarter&) = delete;

  // The start button's command, on the window's thread. A click while a start is under way
  // does nothing, so that the game is not started twice.
  void OnStartButton();
  bool Starting() const { return m_starting; }
  // The start thread has done everything it does.
  bool Finished() const { return m_finished; }
  // Waits until the start thread has ended (tests, teardown).
  void WaitForStartThread();

 private:
  void StartGameThread();

  LauncherView& m_view;
  LauncherBackend& m_backend;
  std::atomic<bool> m_starting{false};
  std::atomic<bool> m_finished{false};
  std::thread m_thread;
};
