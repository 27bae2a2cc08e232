/*
 * Carries out the installation on a worker thread: it reads the carried-file table, writes each
 * record's resource below the install root, reports the outcome, then creates shortcuts and starts
 * the launcher. InstallSteps bundles the window, the resources and the replaceable side effects,
 * so InstallThread and ExtractCarriedFile reach the outside only through it and through the
 * window.
 */
#include "installer/InstallSteps.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/telemetry/EventReport.h"
#include "installer/CarriedResources.h"
#include "installer/EnsureDirs.h"
#include "installer/InfoTable.h"
#include "installer/InstallerWindow.h"
#include "installer/LauncherStart.h"
#include "installer/Shortcut.h"
#include "platform/durable_file.h"
#include "platform/folders.h"

const char* const kShortcutName = "\xCC\xFA\xD4\xAD";  // "铁原" in code page 936

InstallSteps InstallSteps::Default(InstallerWindow* window, const CarriedResources* resources) {
  InstallSteps steps;
  steps.window = window;
  steps.resources = resources;
  steps.report = ReportEventAsync;
  steps.desktopFolder = platform::DesktopFolder;
  steps.startLauncher = StartLauncher;
  return steps;
}

bool IsPathBelowRoot(const std::string& relativePath) {
  if (relativePath.empty() || relativePath[0] == '\\' || relativePath[0] == '/') return false;
  // Any colon is refused, which rules out drive-qualified paths such as "C:x".
  if (relativePath.find(':') != std::string::npos) return false;
  // Every component between separators; a trail byte 0x5C of a two-byte character is none.
  std::string component;
  // The loop runs one step past the end with a virtual separator so the last component is checked
  // too: "a\\.." is rejected, while "a..b" is a single component and passes.
  for (size_t i = 0; i <= relativePath.size(); ++i) {
    const unsigned char c = i < relativePath.size() ? static_cast<unsigned char>(relativePath[i]) : '\\';
    if (c > 0x80 && c != 0xFF && i + 1 < relativePath.size()) {
      component += relativePath[i];
      component += relativePath[++i];
      continue;
    }
    if (c == '\\' || c == '/') {
      if (component == "..") return false;
      component.clear();
      continue;
    }
    component += static_cast<char>(c);
  }
  return true;
}

bool ExtractCarriedFile(const InstallSteps& steps, const std::string& fullPath, uint16_t id, const std::string& type) {
  // The steps run as folder, then resource, then file, and each failure reports its own reason
  // before anything is written.
  if (!EnsureDirs(fullPath, true)) {
    steps.report(kEventInstallFail, kFailCreateDir);
    return false;
  }
  std::string bytes;
  if (!steps.resources->Find(id, type, &bytes)) {
    steps.report(kEventInstallFail, kFailFindResource);
    return false;
  }
  platform::FilePlacement file;
  if (!file.Begin(fullPath)) {
    steps.report(kEventInstallFail, kFailReadResource);
    return false;
  }
  // A short write (a full disk) fails the step like a file that cannot be created.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.File()) == bytes.size() && file.Finish();
  if (!written) {
    steps.report(kEventInstallFail, kFailReadResource);
    return false;
  }
  return true;
}

void InstallThread(const InstallSteps& steps) {
  InstallerWindow* window = steps.window;
  window->SetInstallingMode(true);
  const std::string root = window->InstallRoot();
  EnsureDirs(root, false);  // a failure shows in the first file's step

  std::vector<InfoRecord> records;
  if (!ReadInfoTable(*steps.resources, &records)) {
    // The bar is set to full before the failure is reported, and the window stays open.
    window->SetProgress(100);
    steps.report(kEventInstallFail, kFailReadFile);
    return;
  }

  const size_t count = records.size();
  // With 3 records the bar reads 33, 66 and 100 before each record is written; an empty table
  // skips the loop and is reported as a success.
  for (size_t i = 1; i <= count; ++i) {
    const InfoRecord& record = records[i - 1];
    window->SetProgress(static_cast<int>(std::min<size_t>(i * 100 / count, 100)));
    bool written = false;
    if (IsPathBelowRoot(record.relativePath)) {
      // The record's relative path also serves as the resource type name for the lookup.
      written =
          ExtractCarriedFile(steps, root + "\\" + record.relativePath, record.ResourceId16(), record.relativePath);
    } else {
      // A table path that would leave the root is never written: its folder is not below it.
      steps.report(kEventInstallFail, kFailCreateDir);
    }
    // Every failed record sends two reports: its specific reason, then "write file".
    if (!written) {
      steps.report(kEventInstallFail, kFailWriteFile);
      return;
    }
  }
  // Success is reported before the shortcuts and the launcher, whose results are not checked.
  steps.report(kEventInstallSuccess, u"");

  // The root is read from the window again; the label still holds it after the view switch.
  const std::string launcherPath = window->InstallRoot() + "\\" + kLauncherRelativePath;
  CreateShortcut(launcherPath, steps.desktopFolder(), kShortcutName);
  CreateShortcut(launcherPath, window->InstallRoot(), kShortcutName);
  steps.startLauncher(launcherPath);
  // Ends the dialog, after which the program waits for pending reports and exits.
  window->EndInstaller();
}
