// One form-encoded POST of an event record to the event log service.
#pragma once

#include <string>

// The URL of the upload servlet below a service base address.
std::string EventUploadUrl(const std::string& serviceBase);
// The request body "appkey=...&type=...&log=..." as UTF-8; the record is not URL-encoded.
std::string EventUploadBody(const std::u16string& type, const std::u16string& record);
// Sends the record to the service of the current event context and writes the body to the run
// log. True when the request completed and the answer contains the character "0" anywhere;
// the HTTP status is not examined.
bool UploadEvent(const std::u16string& type, const std::u16string& record);
