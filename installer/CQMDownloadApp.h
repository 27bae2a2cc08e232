// The installer program: shows CQMDownloadDlg modally, with the campaign-tag worker and the
// start report running meanwhile, and ends the process when the dialog ends.
#pragma once

class CQMDownloadApp {
 public:
  // Runs the installer and ends the process; never returns. A QApplication must exist.
  [[noreturn]] static void Run();

 private:
  // Waits a little for event reports still under way, then ends the process at once, cutting
  // off an installation that still runs (closing the window ends everything).
  [[noreturn]] static void EndProcess(int exitCode);
};
