/*
 * Keeps a count of references to libcurl's global state under one mutex: the first acquire
 * initialises it and the last release cleans it up.
 */
#include "download/curl_global/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace {
std::mutex g_mutex;
long g_references = 0;
}  // namespace

bool CurlGlobalAcquire() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_references == 0 && curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return false;
  ++g_references;
  return true;
}

void CurlGlobalRelease() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A release without a matching acquire is ignored, so the count never goes below zero.
  if (g_references == 0) return;
  if (--g_references == 0) curl_global_cleanup();
}
