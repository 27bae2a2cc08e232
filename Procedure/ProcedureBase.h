// The abstract procedure: a long-running update job run on a worker thread of the manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Procedure/FetchPolicy.h"
#include "Procedure/SignedReleaseCheck.h"
#include "platform/event.h"
#include "platform/message_window.h"

// What a procedure needs of its manager: the one download routine, and a way to say that its
// worker no longer transfers (so that the window may start the next procedure).
class ProcedureHost {
 public:
  // maxBytes >= 0: the body may not be longer (a signed size); the transfer stops there.
  virtual bool DownloadFile(const std::string& url, const std::string& localPath, int32_t id,
                            int64_t maxBytes = -1) = 0;
  // The same, where otherBases are the URLs of the same file on the other bases, which a big
  // file's transfer may take ranges from.
  virtual bool DownloadFileFrom(const std::string& url, const std::vector<std::string>& /*otherBases*/,
                                const std::string& localPath, int32_t id, int64_t maxBytes = -1) {
    return DownloadFile(url, localPath, id, maxBytes);
  }
  virtual void WorkerFinishing() = 0;
  virtual ~ProcedureHost() = default;
};

struct PackageFetchRules;

class ProcedureBase {
 public:
  explicit ProcedureBase(ProcedureHost* host) : m_pHost(host) {}
  virtual int32_t GetId() = 0;
  // Stores the window and stop event and sets every URL and local path of the procedure.
  virtual void Init(platform::WindowHandle mainWindow, const std::string& configPath, platform::Event* stopEvent) = 0;
  virtual int32_t Run() = 0;
  virtual void SetUrl(std::string url) = 0;
  virtual ~ProcedureBase() = default;
  // Makes every later run accept only what this minisign public key signed.
  void SetReleaseKey(const std::string& keyText) { m_signedRelease = std::make_unique<SignedReleaseCheck>(keyText); }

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
  // Fetches one file by the procedures' download policy, with this procedure's id.
  bool Fetch(const FetchRequest& request) { return FetchFile(*m_pHost, GetId(), request, m_signedRelease.get()); }
  // Called first by every run with the URLs of its entry file (version file or history): with a
  // release key, the run accepts only files of that area's signed manifest.
  void BeginSignedRun(const std::vector<std::string>& entryUrls) {
    if (m_signedRelease) m_signedRelease->BeginRun(entryUrls);
  }
  // True when a file left by an earlier run may be kept: its MD5 matches, and with a release
  // key it is the signed file.
  bool PresentFileIsCurrent(const FetchRequest& request);
  // Counts, fetches and verifies the packages a description lists (defined in PackageFetch.cpp).
  // True when every package is in place; otherwise false with the run's result in *failure.
  bool FetchPackages(const PackageFetchRules& rules, const std::string& descriptionPath, const std::string& folder,
                     const std::vector<std::string>& urlPrefixes, int32_t* failure);

  platform::WindowHandle m_hMainWnd = 0;
  platform::Event* m_hStopEvent = nullptr;
  ProcedureHost* m_pHost;
  std::unique_ptr<SignedReleaseCheck> m_signedRelease;  // null: no release key
};
