/*
 * Sends the notifications, polls the stop event and decides whether a file left on disk may be
 * reused, for every procedure.
 */
#include "Procedure/ProcedureBase.h"

#include <cstdio>

#include "common/base/FileHelpers.h"

void ProcedureBase::Notify(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  if (m_hMainWnd) platform::SendMessage(m_hMainWnd, message, wParam, lParam);
}

void ProcedureBase::NotifyText(uint32_t message, const std::string& text) {
  Notify(message, reinterpret_cast<platform::WParam>(text.c_str()), 0);
}

void ProcedureBase::NotifyBytes(uint32_t message, double bytes) {
  char text[64];
  std::snprintf(text, sizeof text, "%lf", bytes);
  // The text lives in this frame and is passed as a pointer in lParam.
  Notify(message, 0, reinterpret_cast<platform::LParam>(text));
}

bool ProcedureBase::StopRequested() {
  return m_hStopEvent && m_hStopEvent->Wait(0);
}

bool ProcedureBase::PresentFileIsCurrent(const FetchRequest& request) {
  // Without a release key, a request with no MD5 is never current, so such a file is always
  // fetched again.
  if (!m_signedRelease) return request.md5 && FileHasMd5(request.localPath, *request.md5);
  signing::ManifestFile entry;
  // The file must exist first; then the signed entry is resolved and checked, in that order.
  return FileExists(request.localPath) && m_signedRelease->Resolve(*m_pHost, GetId(), request, &entry) &&
         m_signedRelease->Check(request, entry, true);
}
