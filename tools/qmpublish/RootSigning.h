// Signing a server root: every area ("LauncherVersion", "GameVersion", "InstallVersion",
// "AutoPatch") gets "release.manifest", naming each of its files with size and SHA-256, the
// release it holds, a sequence one above the previous manifest's, and the expiry; and
// "release.manifest.minisig", its minisign signature.
#pragma once

#include <string>
#include <vector>

#include "tools/qmpublish/SignKeyOptions.h"

namespace qmpublish {

// The areas of a root, in the order they are signed.
const std::vector<std::string>& SignedAreas();

// Signs one area of root (an OS path); an area that does not exist is skipped. False with a
// message.
bool SignArea(const std::string& root, const std::string& area, const SignSettings& settings, std::string* error);
// Signs every area that exists; false when none does or one fails.
bool SignRoot(const std::string& root, const SignSettings& settings, std::string* error);

// Every file of an area but its manifest and signature: paths relative to the area, "/"-separated.
bool ListAreaFiles(const std::string& areaDir, std::vector<std::string>* paths, std::string* error);
// The release an area holds: its version file's text, or the history's VersionNow.
std::string AreaRelease(const std::string& areaDir, const std::string& area);

}  // namespace qmpublish
