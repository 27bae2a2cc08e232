// Digests of buffers, strings and whole files: CRC-32, MD5 and SHA-1 behind one interface.
// Every operation returns false, and writes nothing, when it refuses its input or cannot read.
// Hexadecimal texts are upper case (lower case only from RvChecksum_SHA1::MakeStringHex) and are
// appended to the caller's string.
#pragma once

#include <cstdint>
#include <string>

class RvChecksum {
 public:
  virtual int GetType() = 0;
  // Raw digest of size bytes into digest (at least the digest size). Refuses null or empty input.
  virtual bool MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) = 0;
  virtual bool MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) = 0;
  // Digest of every byte of text; refuses an empty text.
  virtual bool MakeString(const std::string& text, unsigned char* digest) = 0;
  virtual bool MakeStringHex(const std::string& text, std::string& hex) = 0;
  // Digest of a whole file, read in chunks; path is a system path (code page 936).
  virtual bool MakeFile(const std::string& path, unsigned char* digest) = 0;
  virtual bool MakeFileHex(const std::string& path, std::string& hex) = 0;
  virtual ~RvChecksum() = default;
};

// CRC-32 (reflected IEEE polynomial); the 4 digest bytes are the value least significant first,
// so the CRC-32 0xCBF43926 of "123456789" reads "2639F4CB".
class RvChecksum_CRC : public RvChecksum {
 public:
  static constexpr size_t kDigestSize = 4;
  static RvChecksum_CRC* Instance();
  int GetType() override;
  bool MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) override;
  bool MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) override;
  bool MakeString(const std::string& text, unsigned char* digest) override;
  bool MakeStringHex(const std::string& text, std::string& hex) override;
  bool MakeFile(const std::string& path, unsigned char* digest) override;
  bool MakeFileHex(const std::string& path, std::string& hex) override;

 private:
  RvChecksum_CRC() = default;
};

class RvChecksum_MD5 : public RvChecksum {
 public:
  static constexpr size_t kDigestSize = 16;
  static RvChecksum_MD5* Instance();
  int GetType() override;
  bool MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) override;
  bool MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) override;
  bool MakeString(const std::string& text, unsigned char* digest) override;
  bool MakeStringHex(const std::string& text, std::string& hex) override;
  bool MakeFile(const std::string& path, unsigned char* digest) override;
  bool MakeFileHex(const std::string& path, std::string& hex) override;

 private:
  RvChecksum_MD5() = default;
};

class RvChecksum_SHA1 : public RvChecksum {
 public:
  static constexpr size_t kDigestSize = 20;
  static RvChecksum_SHA1* Instance();
  int GetType() override;
  bool MakeBuffer(const unsigned char* data, uint32_t size, unsigned char* digest) override;
  bool MakeBufferHex(const unsigned char* data, uint32_t size, std::string& hex) override;
  bool MakeString(const std::string& text, unsigned char* digest) override;
  // Lower-case digits: the device identifier is built from this text.
  bool MakeStringHex(const std::string& text, std::string& hex) override;
  bool MakeFile(const std::string& path, unsigned char* digest) override;
  bool MakeFileHex(const std::string& path, std::string& hex) override;

 private:
  RvChecksum_SHA1() = default;
};
