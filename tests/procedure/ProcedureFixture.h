// A launcher folder beside a published server root served over HTTP, a recording main window,
// and a procedure manager bound to it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Procedure/ProcedureManager.h"
#include "platform/message_window.h"
#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"

namespace qmtest {

// One notification as the main window saw it; texts are copied during the send.
struct Notification {
  uint32_t message;
  platform::WParam wParam;
  platform::LParam lParam;
  std::string text;
};

class RecordingWindow {
 public:
  RecordingWindow();
  ~RecordingWindow();
  platform::WindowHandle handle() const { return m_handle; }
  const std::vector<Notification>& all() const { return m_seen; }
  std::vector<uint32_t> Messages() const;
  // Messages among `filter`, in order.
  std::vector<uint32_t> Messages(const std::vector<uint32_t>& filter) const;
  bool Saw(uint32_t message) const;
  // Called on the window's thread for every notification (e.g. to start the next procedure).
  std::function<void(const Notification&)> onNotification;

 private:
  platform::WindowHandle m_handle;
  std::vector<Notification> m_seen;
};

class ProcedureFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files of a published release below the server root (paths with "/" on disk; file-list entries
  // use "\\" and code page 936 names). Writes the version file, the enciphered "GameInfo.ini" and
  // the files in "<area>/<prefix><version>/".
  void PublishList(const std::string& area, const std::string& prefix, const std::string& version,
                   const std::map<std::string, std::string>& files);
  // Writes an enciphered game information file naming these files (contents given) at osPath.
  static void WriteGameInfo(const std::string& osPath, const std::string& version,
                            const std::map<std::string, std::string>& files);
  // Publishes a game release with the built "qmpublish release" into the server root.
  void PublishRelease(const std::string& version, const std::map<std::string, std::string>& files,
                      const std::string& extraArgs = "");
  // Makes the game root hold exactly the published release (as an install would leave it).
  void InstallReleaseByCopy(const std::string& version);
  // Compares the game root with the published release, byte for byte, and lists what differs.
  std::string DiffAgainstRelease(const std::string& version) const;
  std::string ServerRoot() const { return m_scratch / "root"; }
  std::string Launcher(const std::string& rel = "") const { return m_scratch / ("game/Launcher/" + rel); }
  std::string Game(const std::string& rel = "") const { return m_scratch / ("game/" + rel); }
  std::string Base() const { return m_server.Url("/GH/PCOB"); }
  // Runs the loop until the manager's worker ended and `final` was seen (0: any result).
  bool RunUntil(uint32_t final, uint32_t timeoutMs = 20000);
  std::string Log() const { return ReadFile(Launcher("Launch.log")); }

  ScratchDir m_scratch;
  HttpTestServer m_server;
  std::unique_ptr<ChangeDir> m_cd;
  std::unique_ptr<RecordingWindow> m_window;
  std::unique_ptr<ProcedureManager> m_manager;
};

}  // namespace qmtest
