// The detailed states of a segment (DOWN_STATE), the coarse states of segments and of the
// manager, and the manager's states.
#pragma once

#include <cstdint>

namespace DARIZIV {

enum DOWN_STATE : int32_t {
  DOWN_STATE_NONE = 0,
  DOWN_STATE_PARAMS_ACCEPTED = 1,
  DOWN_STATE_PARAMS_REJECTED = 2,
  DOWN_STATE_REQUEST_OPENED = 3,
  DOWN_STATE_RESOLVING = 4,
  DOWN_STATE_RESOLVED = 5,
  DOWN_STATE_CONNECTING = 6,
  DOWN_STATE_CONNECTED = 7,
  DOWN_STATE_REDIRECTED = 8,
  DOWN_STATE_HEADERS_READ = 9,
  DOWN_STATE_RECEIVING = 10,
  DOWN_STATE_END_OF_DATA = 11,
  DOWN_STATE_COMPLETE = 12,
  DOWN_STATE_STOPPED = 13,
  DOWN_STATE_INTERNAL_ERROR = 14,
  DOWN_STATE_FILE_NOT_CREATED = 15,
  DOWN_STATE_OPEN_FAILED = 16,
  DOWN_STATE_CALLBACK_FAILED = 17,
  DOWN_STATE_CONNECT_FAILED = 18,
  DOWN_STATE_OPEN_REQUEST_FAILED = 19,
  DOWN_STATE_SEND_FAILED = 20,
  DOWN_STATE_QUERY_STATUS_FAILED = 21,
  DOWN_STATE_PROXY_AUTH_REQUIRED = 22,
  DOWN_STATE_AUTH_REQUIRED = 23,
  DOWN_STATE_BAD_STATUS = 24,
  DOWN_STATE_READ_FAILED = 25,
  DOWN_STATE_WRITE_FAILED = 26,
};

enum COARSE_STATE : int32_t {
  COARSE_IDLE = 0,
  COARSE_WORKING = 1,
  COARSE_SUCCEEDED = 2,
  COARSE_FAILED = 3,
};

inline COARSE_STATE CoarseStateOf(int32_t downState) {
  if (downState <= DOWN_STATE_PARAMS_REJECTED) return COARSE_IDLE;
  if (downState <= DOWN_STATE_RECEIVING) return COARSE_WORKING;
  if (downState <= DOWN_STATE_COMPLETE) return COARSE_SUCCEEDED;
  return COARSE_FAILED;
}

enum MANAGER_STATE : int32_t {
  MANAGER_CONSTRUCTED = 0,  // idle
  MANAGER_PREPARED = 1,     // idle: Start accepted the arguments
  MANAGER_REJECTED = 2,     // idle: Start rejected them
  MANAGER_QUEUED = 3,       // working: Run queued the segment
  MANAGER_RESOLVING = 4,    // working: the segment is resolving the server name
  MANAGER_JOINING = 5,      // working: part files are being joined (several segments only)
  MANAGER_PLACED = 6,       // succeeded: the destination holds the file
  MANAGER_NOT_CREATED = 7,  // failed: the destination could not be written
  MANAGER_FAILED = 8,       // failed: the segment failed or was stopped
};

inline COARSE_STATE CoarseStateOfManager(int32_t state) {
  if (state <= MANAGER_REJECTED) return COARSE_IDLE;
  if (state <= MANAGER_JOINING) return COARSE_WORKING;
  if (state == MANAGER_PLACED) return COARSE_SUCCEEDED;
  return COARSE_FAILED;
}

// One block of the segment table's arithmetic, and the size of one read.
constexpr int64_t kBlockSize = 4096;

}  // namespace DARIZIV
