/*
 * Holds the downloader's base-class parts: it owns the binding and sends state and progress
 * notifications to the bound window.
 */
#include "download/CAutoDownload.h"

CAutoDownload::CAutoDownload() : m_binding(std::make_unique<DownloadBinding>()) {}

CAutoDownload::~CAutoDownload() = default;

void CAutoDownload::ChangeState(uint32_t newState) {
  // The exchange stores the new state and returns the old one in one step, so two threads setting
  // the same state send at most one notification for it.
  uint32_t previous = m_binding->lastState.exchange(newState, std::memory_order_relaxed);
  // The state is stored even when no window is bound; repeating the same state sends nothing.
  if (m_binding->notifyWindow != 0 && previous != newState) {
    platform::SendMessage(m_binding->notifyWindow, DOWNLOAD_MSG_STATE, m_binding->messageId,
                          reinterpret_cast<platform::LParam>(this));
  }
}

void CAutoDownload::NotifyProgress() {
  if (m_binding->notifyWindow == 0) return;
  platform::SendMessage(m_binding->notifyWindow, DOWNLOAD_MSG_PROGRESS, m_binding->messageId,
                        reinterpret_cast<platform::LParam>(this));
}
