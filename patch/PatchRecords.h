// Plain records of the patch descriptions and of the game information file's file list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a patch does to one file (PatchFileInfo::m_nKind); other values are ignored by the engine.
enum PatchFileKind : int32_t {
  kPatchFileNew = 1,     // copied in
  kPatchFileUpdate = 2,  // replaces the installed file, whole or by a delta
  kPatchFileDelete = 3,  // deleted
};

// One "File%d" line of a package: path,kind,number,m_md5Check,source MD5.
struct PatchFileInfo {
  std::string m_strPath;    // relative to the client folder and to the unpacked package's root
  int32_t m_nKind = 0;      // PatchFileKind
  int32_t m_nNumber = 0;    // read and kept, not used by the engine
  std::string m_md5Check;   // upper-case MD5 of the file as it must be after the patch
  std::string m_md5Source;  // upper-case MD5 of the installed file a delta applies to
};

// One "Package%d" line: name,file count,size,MD5, and the package's files.
struct PatchPackageInfo {
  std::string m_strName;               // zip file name inside the package folder
  int32_t m_nFileCount = 0;            // as written in the description
  int32_t m_nSize = 0;                 // package size in bytes
  std::string m_strMd5;                // upper-case MD5 of the package file
  std::vector<PatchFileInfo> m_files;  // empty when read as an install package list
};

// One "File%d" line of the game information file: path,MD5,CRC-32,size,flag.
struct RepairFileInfo {
  std::string m_strPath;  // relative to the client folder
  std::string m_strMd5;   // MD5 of the correct file, as written (upper case when published)
  std::string m_strCrc;   // CRC-32 text, least significant byte first
  int32_t m_nSize = 0;
  int32_t m_nFlag = 0;  // marks the entries a restricted repair run checks
};
