// LZMA block containers: blocks of "LZMA", unpacked size, block size (both 32-bit little-endian),
// the five LZMA1 property bytes and the raw compressed data; the plain file is the concatenation
// of the blocks' unpacked data.
#pragma once

#include <cstddef>
#include <string>

// True when the file's first four bytes are "LZMA" (it must hold at least a block header).
bool CheckIsLzma(const std::string& path);

// Unpacks "TempUpdata\\Unzip\\" + relativePath in place, through the same path below
// "TempUpdata\\Unzip\\Temp\\". False for any malformed block, leaving the source as it was.
bool DoUnLzma(const std::string& relativePath);

// Size of the process-wide output buffer the blocks are decoded into (it only grows).
size_t LzmaOutputBufferSize();
