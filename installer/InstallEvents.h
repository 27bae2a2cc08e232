// The installer's events to the event log service and the words that say which step failed.
#pragma once

#include <functional>
#include <string>

constexpr const char16_t* kEventInstallStart = u"QM_DOWNLOAD_INSTALL_START";
constexpr const char16_t* kEventInstallFail = u"QM_DOWNLOAD_INSTALL_FAIL";
constexpr const char16_t* kEventInstallSuccess = u"QM_DOWNLOAD_INSTALL_SUCCESS";

constexpr const char16_t* kFailReadFile = u"read file";          // the carried-file table is missing
constexpr const char16_t* kFailWriteFile = u"write file";        // a carried file was not written
constexpr const char16_t* kFailCreateDir = u"create dir";        // its folder cannot be made
constexpr const char16_t* kFailFindResource = u"find resource";  // the program does not carry it
constexpr const char16_t* kFailReadResource = u"read resource";  // it cannot be created or written

// Reports an event (name, parameter); the program uses ReportEventAsync.
using EventReporter = std::function<void(const std::u16string& name, const std::u16string& parameter)>;
