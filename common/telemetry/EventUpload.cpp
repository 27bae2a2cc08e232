/*
 * Builds the servlet URL and the form body for an event record and POSTs it with libcurl,
 * collecting the answer in a string. A global libcurl reference is held for the whole call, and
 * the handle and header list are freed before the result is returned.
 */
#include "common/telemetry/EventUpload.h"

#include <curl/curl.h>

#include "common/base/LaunchLog.h"
#include "common/telemetry/EventContext.h"
#include "download/curl_global/CurlGlobal.h"
#include "platform/codepage.h"

namespace {

// Sent as the appkey value of every body.
constexpr const char* kAppKey = "5093712648820";

// libcurl write callback. It returns the full byte count so the transfer continues; any other
// count would make libcurl abort it.
size_t AppendToString(char* data, size_t size, size_t count, void* response) {
  static_cast<std::string*>(response)->append(data, size * count);
  return size * count;
}

}  // namespace

std::string EventUploadUrl(const std::string& serviceBase) {
  // The base must have no trailing slash, or the path gets a doubled "/".
  return serviceBase + "/qm-bi-log-service/UploadHttpServlet";
}

std::string EventUploadBody(const std::u16string& type, const std::u16string& record) {
  // The parts are joined as they are, so an "&" or "=" inside the type or record is not escaped.
  std::u16string body = u"appkey=" + platform::Utf8ToUtf16(kAppKey) + u"&type=" + type + u"&log=" + record;
  return platform::Utf16ToUtf8(body);
}

bool UploadEvent(const std::u16string& type, const std::u16string& record) {
  CurlGlobalReference global;
  // Without the global libcurl initialisation no handle is made, and the upload fails at once.
  if (!global.held()) return false;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return false;

  std::string url = EventUploadUrl(GetEventContext().serviceBase);
  std::string body = EventUploadBody(type, record);
  std::string response;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());  // length: up to the terminating zero
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToString);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);

  // The run log is in code page 936 like every other line.
  WriteLaunchLog("%s", platform::Utf8ToCp936(body).c_str());
  CURLcode result = curl_easy_perform(curl);
  // A failed perform is refused even when part of an answer arrived.
  bool accepted = result == CURLE_OK && response.find('0') != std::string::npos;

  // The header list is freed only after curl_easy_perform, which reads it during the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return accepted;
}
