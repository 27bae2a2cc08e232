// The check that makes an install count as done: the files below a folder are the ones its file
// list describes.
#pragma once

#include <string>

// Reads the file list at listPath (a game information file) and checks every file it names below
// folder: a regular file (a link does not count) of the listed size whose CRC-32 is the listed one
// (files listed with size 0 are not read). False, with a log line naming the first file that
// differs, when one differs or the list is not a complete file list.
bool InstalledClientMatchesList(const std::string& folder, const std::string& listPath);
