#include "common/base/FileHelpers.h"
#include "patch/InfoCrypt.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/unique_name.h"

std::string InfoWorkingCopyPath() {
  // The temporary folder is shared by every launcher folder and game root of the user: each
  // working copy gets a name of its own. The folder ends with a separator already; the extra
  // "\\" is harmless.
  return platform::TempFolder() + "\\" + kInfoWorkingCopyName + "." + platform::UniqueRunSuffix();
}

InfoWorkingCopy::InfoWorkingCopy(const std::string& source) : m_strPath(InfoWorkingCopyPath()) {
  if (!CopyFileOver(source, m_strPath)) return;
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  m_bDeciphered = UnCyptInfoFile(key, m_strPath);
}

InfoWorkingCopy::~InfoWorkingCopy() {
  // A copy of a read-only file is read-only too and would refuse deletion.
  if (platform::PathExists(m_strPath)) {
    platform::SetReadOnly(m_strPath, false);
    platform::DeleteFile(m_strPath);
  }
}
