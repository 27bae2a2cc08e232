// The installation: the carried files written below the install root, the shortcuts, the
// outcome reported and the launcher started.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installer/InstallEvents.h"

class CarriedResources;
class InstallerWindow;

// Where the carried launcher lies below the install root, and the shortcuts' name "铁原"
// (code page 936).
constexpr const char* kLauncherRelativePath = "Launcher\\QMLauncher.exe";
extern const char* const kShortcutName;

struct InstallSteps {
  InstallerWindow* window = nullptr;
  const CarriedResources* resources = nullptr;
  EventReporter report;                                   // ReportEventAsync
  std::function<std::string()> desktopFolder;             // platform::DesktopFolder
  std::function<void(const std::string&)> startLauncher;  // StartLauncher

  // The program's own resources, reporter, desktop and launcher start.
  static InstallSteps Default(InstallerWindow* window, const CarriedResources* resources);
};

// The worker body started by the install button: installing view, root made, every record of
// the table written in order with the bar at i * 100 / n before record i, success reported,
// shortcuts on the desktop and in the root, launcher started, installer ended. A failure
// reports "QM_DOWNLOAD_INSTALL_FAIL" and ends the worker with the window left open; the
// files written before it stay.
void InstallThread(const InstallSteps& steps);

// Writes one carried file to its full path (code page 936): its folder made, the resource
// found, the file created (an existing one truncated) and written. A failure reports
// "create dir", "find resource" or "read resource" and gives false.
bool ExtractCarriedFile(const InstallSteps& steps, const std::string& fullPath, uint16_t id, const std::string& type);

// A table path that stays below the root: relative, without a drive and without "..".
bool IsPathBelowRoot(const std::string& relativePath);
