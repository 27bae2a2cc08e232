// A launcher folder of its own and the window's logic over recording stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "MainWindowFakes.h"
#include "common/base/LauncherConfig.h"
#include "common/notifications/Notifications.h"
#include "launcher/ui/LauncherController.h"
#include "launcher/ui/LauncherIds.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "support/ScratchDir.h"

class MainWindowLogic : public ::testing::Test {
 protected:
  MainWindowLogic() {
    // Every test starts without registry values and without the temporary cache file.
    std::filesystem::remove(platform::RegistryFile(platform::Hive::CurrentUser));
    std::filesystem::remove(platform::RegistryFile(platform::Hive::LocalMachine));
    std::filesystem::remove(platform::NativePath(platform::Utf16ToCp936(CacheFilePath())));
    std::string launcher = m_dir / "Launcher";
    std::filesystem::create_directories(launcher);
    m_cd = std::make_unique<qmtest::ChangeDir>(launcher);
    qmtest::WriteFile("./launcher.ini",
                      "[update]\nupdateUrl=http://update.test/GH\n[repaire]\nrepaireUrl=http://repair.test/GH\n"
                      "[install]\ninstallUrl=http://install.test/GH\n");
  }

  void Send(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0) {
    m_controller.OnNotification(message, wParam, lParam);
  }
  // A text in wParam (code page 936), valid during the call as the senders pass it.
  void SendText(uint32_t message, const std::string& text) {
    Send(message, reinterpret_cast<platform::WParam>(text.c_str()), 0);
  }
  // A text in lParam.
  void SendTextL(uint32_t message, const std::string& text, platform::WParam wParam = 0) {
    Send(message, wParam, reinterpret_cast<platform::LParam>(text.c_str()));
  }
  // A byte count as the senders format it ("%lf").
  void SendBytes(uint32_t message, double bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%lf", bytes);
    SendTextL(message, text);
  }
  void SendCount(uint32_t message, int32_t count) { Send(message, 0, reinterpret_cast<platform::LParam>(&count)); }

  void InstallGame() { qmtest::WriteFile("../GameInfo.ini", "[GameInfo]\n"); }
  void BecomeReady() { Send(NM_GAME_PATCH_NONEED); }
  // The user confirms the repair button's question in the ready state.
  void EnterGameRepair() {
    BecomeReady();
    m_view.Answer({kBoxConfirm});
    m_controller.OnCommand(CMD_REPAIR);
  }
  // No game: the install starts; a package cannot be unpacked; the user takes the file-by-file mode.
  void EnterInstallByRepair() {
    Send(NM_LAUNCHER_SELF_PATCH_NONEED);
    m_view.Answer({kBoxConfirm});
    Send(NM_INSTALL_PAGE_UNZIP_FAIL, 0, 8);
  }
  std::u16string Status() { return m_view.Label(IDC_STATUS); }
  std::string LastCall() {
    auto calls = m_backend.Calls();
    return calls.empty() ? std::string() : calls.back();
  }
  void ClearRecords() {
    m_backend.events.clear();
    m_backend.calls.clear();
    m_view.boxes.clear();
  }

  qmtest::ScratchDir m_dir;
  std::unique_ptr<qmtest::ChangeDir> m_cd;
  RecordingView m_view;
  RecordingBackend m_backend;
  LauncherController m_controller{m_view, m_backend};
};
