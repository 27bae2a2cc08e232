#include "installer/CQMDownloadApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/controls/QtMessagePump.h"
#include "common/telemetry/EventReport.h"
#include "installer/AttributionTag.h"
#include "installer/CQMDownloadDlg.h"
#include "installer/InstallEvents.h"
#include "installer/QtCarriedResources.h"

namespace {

// How long the ending program waits for reports still being sent (the success report is sent
// just before the dialog ends).
constexpr uint32_t kPendingReportWaitMs = 5000;

}  // namespace

void CQMDownloadApp::Run() {
  QtMessagePump::Install();
  RegisterCarriedResources();

  static QtCarriedResources resources;
  auto* dialog = new CQMDownloadDlg(&resources);
  // Both run while the user looks at the window; the start event may be built before the tag is
  // stored.
  std::thread attribution(StoreAttributionTag);
  std::thread startReport([] { ReportEventAsync(kEventInstallStart, u""); });
  dialog->exec();
  dialog->hide();
  // Both are short: the tag is one registry write, the report is handed to a thread of its own.
  attribution.join();
  startReport.join();
  EndProcess(0);
}

void CQMDownloadApp::EndProcess(int exitCode) {
  WaitForPendingReports(kPendingReportWaitMs);
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
