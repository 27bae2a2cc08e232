// The upload body the programs send: "appkey=K&type=T&log=R", not URL-encoded; the record R is
// 18 fields joined by 0x01 (time, device, ..., attribution at 7, ..., event at 17, parameter at 18).
#pragma once

#include <string>

struct UploadedEvent {
  std::string appKey, type;
  std::string time, device, attribution, biId, name, parameter;
  std::string record;  // the whole record as received
};

// False, with a reason, for a body that is not an upload of one event record.
bool ParseEventUpload(const std::string& body, UploadedEvent* event, std::string* error);
