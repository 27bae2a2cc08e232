// The abstract procedure: a long-running update job run on a worker thread of the manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/message_window.h"

// What a procedure needs of its manager: the one download routine, and a way to say that its
// worker no longer transfers (so that the window may start the next procedure).
class ProcedureHost {
 public:
  virtual bool DownloadFile(const std::string& url, const std::string& localPath, int32_t id) = 0;
  virtual void WorkerFinishing() = 0;
  virtual ~ProcedureHost() = default;
};

class ProcedureBase {
 public:
  explicit ProcedureBase(ProcedureHost* host) : m_pHost(host) {}
  virtual int32_t GetId() = 0;
  // Stores the window and stop event and sets every URL and local path of the procedure.
  virtual void Init(platform::WindowHandle mainWindow, const std::string& configPath, platform::Event* stopEvent) = 0;
  virtual int32_t Run() = 0;
  virtual void SetUrl(std::string url) = 0;
  virtual ~ProcedureBase() = default;

  ProcedureBase(const ProcedureBase&) = delete;
  ProcedureBase& operator=(const ProcedureBase&) = delete;

 protected:
  void BindBase(platform::WindowHandle mainWindow, platform::Event* stopEvent) {
    m_hMainWnd = mainWindow;
    m_hStopEvent = stopEvent;
  }
  // Sends a notification to the main window; nothing when no window is set.
  void Notify(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0);
  void NotifyText(uint32_t message, const std::string& text);
  // A byte count as "%lf" text in lParam.
  void NotifyBytes(uint32_t message, double bytes);
  bool StopRequested();
  bool Download(const std::string& url, const std::string& localPath) {
    return m_pHost->DownloadFile(url, localPath, GetId());
  }
  // The first of the URLs that delivers the file.
  bool DownloadFromAny(const std::vector<std::string>& urls, const std::string& localPath);
  // Up to three attempts, each over the URLs in turn, until a download's MD5 text equals md5.
  // An attempt whose URLs all fail logs "DownloadFile" with downloadFailLine (0: no line); a
  // mismatching download logs "DownFile Md5 Warning" with md5WarningLine.
  bool DownloadVerified(const std::vector<std::string>& urls, const std::string& localPath, const std::string& md5,
                        const char* source, int downloadFailLine, int md5WarningLine);
  // True when the file exists and its MD5 text equals md5.
  static bool HasMd5(const std::string& path, const std::string& md5);

  platform::WindowHandle m_hMainWnd = 0;
  platform::Event* m_hStopEvent = nullptr;
  ProcedureHost* m_pHost;
};
