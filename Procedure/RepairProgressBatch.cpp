/*
 * Collects consecutive intact files and sends them as one RepairFilesChecked. A batch is flushed
 * on a gap in the indices, at 1024 paths, or once an Add finds that 100 ms have passed.
 */
#include "Procedure/RepairProgressBatch.h"

#include <utility>

namespace {

constexpr std::chrono::milliseconds kLongestWait(100);
constexpr size_t kMostFiles = 1024;

}  // namespace

RepairProgressBatch::RepairProgressBatch(Sender send) : m_send(std::move(send)) {}

void RepairProgressBatch::Add(int32_t index, const std::string& path) {
  const auto now = std::chrono::steady_clock::now();
  // A batch carries only a first index and a count, so index 9 arriving after 5, 6 and 7 sends 5–7
  // before a new batch starts.
  if (!m_paths.empty() && index != m_firstIndex + static_cast<int32_t>(m_paths.size())) Flush();
  if (m_paths.empty()) {
    m_firstIndex = index;
    m_since = now;
  }
  m_paths.push_back(path);
  if (m_paths.size() >= kMostFiles || now - m_since >= kLongestWait) Flush();
}

void RepairProgressBatch::Flush() {
  if (m_paths.empty()) return;
  std::vector<const char*> texts;
  texts.reserve(m_paths.size());
  for (const std::string& path : m_paths) texts.push_back(path.c_str());
  const RepairFilesChecked batch{m_firstIndex, static_cast<int32_t>(texts.size()), texts.data()};
  m_send(batch);
  m_paths.clear();
}
