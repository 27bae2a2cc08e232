#include "Procedure/ProcedureBase.h"

#include <cstdio>

#include "common/base/FileHelpers.h"
#include "common/base/LaunchLog.h"
#include "patch/checksum/RvChecksum.h"

void ProcedureBase::Notify(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (m_hMainWnd) platform::SendMessage(m_hMainWnd, message, wParam, lParam);
}

void ProcedureBase::NotifyText(uint32_t message, const std::string& text) {
  Notify(message, reinterpret_cast<platform::WParam>(text.c_str()), 0);
}

void ProcedureBase::NotifyBytes(uint32_t message, double bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%lf", bytes);
  Notify(message, 0, reinterpret_cast<platform::LParam>(text));
}

bool ProcedureBase::StopRequested() { return m_hStopEvent && m_hStopEvent->Wait(0); }

bool ProcedureBase::DownloadFromAny(const std::vector<std::string>& urls, const std::string& localPath) {
  for (const std::string& url : urls) {
    if (Download(url, localPath)) return true;
  }
  return false;
}

bool ProcedureBase::HasMd5(const std::string& path, const std::string& md5) {
  std::string text;
  return FileExists(path) && RvChecksum_MD5::Instance()->MakeFileHex(path, text) && text == md5;
}

bool ProcedureBase::DownloadVerified(const std::vector<std::string>& urls, const std::string& localPath,
                                     const std::string& md5, const char* source, int downloadFailLine,
                                     int md5WarningLine) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!DownloadFromAny(urls, localPath)) {
      if (downloadFailLine) WriteLaunchLog("FILE=%s,LINE=%d ,DownloadFile", source, downloadFailLine);
      continue;
    }
    if (HasMd5(localPath, md5)) return true;
    WriteLaunchLog("FILE =%s, Line =%d,DownFile Md5 Warning  ", source, md5WarningLine);
  }
  return false;
}
