// The install root: the default shown when the installer opens and the root made from a folder
// the user picks. Texts are code page 936 system paths.
#pragma once

#include <string>

// "C:\\Gearhollow"; the platform maps drive C: to the user's home folder.
constexpr const char* kDefaultInstallRoot = "C:\\Gearhollow";
constexpr const char* kInstallFolderName = "Gearhollow";

// The picked folder, "\\" and "Gearhollow" joined, with every doubled backslash collapsed into
// one: "D:\\" gives "D:\\Gearhollow", "D:\\Games" gives "D:\\Games\\Gearhollow". A folder that
// ends in "/" (a POSIX folder such as "/") is joined without a further separator.
std::string JoinInstallRoot(const std::string& pickedFolder);
