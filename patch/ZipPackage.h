// Zip packages of the update server, read with libzip.
#pragma once

#include <string>

// Writes every file of the archive below the destination folder. Entries are read by their index
// in the archive, never looked up by name, so names that differ only in case are each written
// with their own bytes. Entry names are relative paths: UTF-8 when the entry says so (general
// purpose bit 11, or an Info-ZIP Unicode Path extra field), code page 936 otherwise. Folder
// entries are skipped; an empty file entry becomes an empty file; a file keeps the permission
// bits of the entry's Unix attributes when it has them (the owner may always read and write it).
// The package is refused, before anything is written, when an entry name would leave the
// destination, cannot be represented, names a link, or appears twice; and while unpacking when an
// entry's CRC-32 or size differs from the one the archive gives. A failure after the first file
// leaves the files written so far.
bool UnComPress(const std::string& archivePath, const std::string& destination);
