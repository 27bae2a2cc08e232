// Zip packages of the update server, read with zziplib.
#pragma once

#include <string>

// Writes every file of the archive below the destination folder (entry names are relative paths;
// folder entries are skipped, an empty file entry becomes an empty file). An archive with an
// entry whose name would leave the destination is refused before anything is written.
bool UnComPress(const std::string& archivePath, const std::string& destination);
