// The signed-release check of a procedure, active when the launcher is built with a public key
// (QM_UPDATE_PUBLIC_KEY). Every run starts with BeginRun on the URLs of its entry file (version
// file or patch history); the folder they stand in is the run's area. On the first fetch the
// area's signed manifest is fetched and accepted (signature, place, expiry, sequence, see
// common/signing/SignedArea.h); from then on a file is fetched only when the manifest names it,
// never more than its signed size, and handed on only when its size and SHA-256 match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/signing/MinisignKeys.h"
#include "common/signing/ReleaseManifest.h"

class ProcedureHost;
struct FetchRequest;

class SignedReleaseCheck {
 public:
  // keyText: the minisign public key (its base64 line or whole file). A key that cannot be read
  // refuses every file.
  explicit SignedReleaseCheck(const std::string& keyText);

  void BeginRun(const std::vector<std::string>& entryUrls);
  // The signed entry of the requested file; false (logged) when the file is refused.
  bool Resolve(ProcedureHost& host, int32_t id, const FetchRequest& request, signing::ManifestFile* entry);
  // False (logged unless quiet) when the file at localPath is not the signed one.
  bool Check(const FetchRequest& request, const signing::ManifestFile& entry, bool quiet = false);

 private:
  bool LoadManifest(ProcedureHost& host, int32_t id, const char* source);
  // The request's path relative to the area ("/"-separated, UTF-8), or false.
  bool RelativePathOf(const FetchRequest& request, std::string* relative) const;

  signing::PublicKey m_key;
  bool m_keyUsable = false;
  std::string m_place;
  std::vector<std::string> m_areaUrls;  // one per base, without a trailing separator
  enum class State { kNotLoaded, kAccepted, kRefused } m_state = State::kNotLoaded;
  signing::ReleaseManifest m_manifest;
};
