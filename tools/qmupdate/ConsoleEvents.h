// The events the console updater reports for the procedure it runs: the same names, parameters
// and deliveries as the launcher window reports for that operation (start, version, failure
// with its reason word, success).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/message_window.h"

enum class ConsoleOperation { kSelfPatch, kInstall, kPatch, kRepair };

class ConsoleEvents {
 public:
  // report(name, parameter, waits): waits is true for a report on the calling thread.
  using Reporter = std::function<void(const char* name, const std::u16string& parameter, bool waits)>;
  ConsoleEvents(ConsoleOperation operation, Reporter reporter)
      : m_operation(operation), m_report(std::move(reporter)) {}
  void OnNotification(uint32_t message, platform::WParam wParam, platform::LParam lParam);

 private:
  ConsoleOperation m_operation;
  Reporter m_report;
};
