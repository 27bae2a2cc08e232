// libcurl's global initialisation, shared by every holder in the process (the procedure
// manager, each event upload). libcurl initialises on the first reference and cleans up when
// the last one is released; the calls are serialised, so holders on different threads may
// come and go at any time.
#pragma once

// Takes one reference; false (and no reference) when libcurl cannot be initialised.
bool CurlGlobalAcquire();
// Releases a reference taken by a successful CurlGlobalAcquire.
void CurlGlobalRelease();

// One reference for the lifetime of the object.
class CurlGlobalReference {
 public:
  CurlGlobalReference() : held_(CurlGlobalAcquire()) {}
  ~CurlGlobalReference() {
    if (held_) CurlGlobalRelease();
  }
  CurlGlobalReference(const CurlGlobalReference&) = delete;
  CurlGlobalReference& operator=(const CurlGlobalReference&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};
