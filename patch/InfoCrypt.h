// Enciphered information files: the key, the header check, deciphering in place, the working
// copy in the temporary folder, and the enciphering side used by the publisher's tool.
//
// Format: every byte i of the file is stored XOR key[i % 128]. Deciphered, bytes 0-15 hold the
// magic "SEPCIAL_FILE_HD" and a zero byte, bytes 24-31 the CRC-32 text of the body (8 upper-case
// hexadecimal digits, least significant byte first) and the body starts at byte 100. Our
// enciphering side also writes the body size as 8 upper-case hexadecimal digits (most
// significant first) at bytes 16-23 and zeros at bytes 32-99; readers do not examine them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kInfoKeySize = 128;
constexpr size_t kInfoHeaderSize = 100;
// Files of this size or more are refused.
constexpr size_t kInfoFileLimit = 31457280;
// Seed of the key generator; every information file of the system is made with this key.
constexpr uint32_t kInfoKeySeed = 0x2F6D1C47u;
constexpr char kInfoMagic[16] = "SEPCIAL_FILE_HD";  // 15 characters and the zero byte
constexpr char kInfoWorkingCopyName[] = "GameInfo.ini.UnCypt";

// Fills 128 key bytes (each 0-254) from a generator with the same arithmetic on every platform:
// state := state * 214013 + 2531011 (mod 2^32), value := (state >> 16) & 0x7FFF, byte := value % 255.
void MakeInfoKey(unsigned char* key);
// The same with another seed (MakeInfoKey uses kInfoKeySeed).
void MakeInfoKeyFromSeed(uint32_t seed, unsigned char* key);

// Deciphers the first 100 bytes of data into header when they begin with the magic.
bool CheckCryptHead(const unsigned char* data, const unsigned char* key, unsigned char* header);

// The check text (bytes 24-31) of a deciphered header, and the header text a log shows from
// byte 24 (up to the first zero byte or the end of the header).
std::string InfoCheckText(const unsigned char* header);
std::string InfoHeaderLogText(const unsigned char* header);

// Deciphers the body (file bytes from 100 on) of an enciphered file's bytes.
std::string DecipherInfoBody(const unsigned char* key, const unsigned char* data, size_t size);

// Replaces an enciphered file by its plain body and checks the body's CRC-32 against the
// header. True when the file is plain now and was plain already or passed the check; a plain
// file or one shorter than 100 bytes is left untouched. On a failed check the plain body stays
// in the file, "memcmp Error ..." goes to the run log and the result is false.
bool UnCyptInfoFile(const unsigned char* key, const std::string& path);

// Enciphers a plain body into a whole information file. False when the result would reach
// kInfoFileLimit.
bool EncipherInfoText(const unsigned char* key, const std::string& body, std::string* file);

// A new working copy's path: the temporary folder, one more "\\", "GameInfo.ini.UnCypt", "."
// and a suffix no other working copy of a running process has (two runs, or two launchers, never
// share one).
std::string InfoWorkingCopyPath();

// Reading an information file that must stay enciphered where it lies: copies it onto the
// working copy and deciphers the copy; the destructor deletes the working copy, whatever
// happened.
class InfoWorkingCopy {
 public:
  explicit InfoWorkingCopy(const std::string& source);
  ~InfoWorkingCopy();
  InfoWorkingCopy(const InfoWorkingCopy&) = delete;
  InfoWorkingCopy& operator=(const InfoWorkingCopy&) = delete;

  // True when the copy was made and holds plain text that passed its check.
  bool Deciphered() const { return m_bDeciphered; }
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
  bool m_bDeciphered = false;
};
