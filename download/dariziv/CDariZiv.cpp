/*
 * Runs one segment as a plain GET. Execute calls Transfer, which opens the part file, then the
 * session, connection and request, sends the request, requires status 200, reads the length and
 * copies the body block by block into the file. After each step CheckAbort decides, from the stop
 * flag or the owner's last verdict, whether to end. Every state change goes through Notify, which
 * stores the coarse state, closes all handles once that state is final and keeps the owner's
 * answer as the next verdict. A failing step sets a message and ends through Fail.
 */
#include "download/dariziv/CDariZiv.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <exception>

#include "download/dariziv/CDownManager.h"
#include "download/dariziv/Texts.h"
#include "download/dariziv/Trace.h"
#include "platform/files.h"

namespace DARIZIV {

namespace {
constexpr const char* kAgent = "DOWN_ANT_BY_QUIL";
// SetMessage and OnStatus keep at most this many characters; SetMessage's buffer holds one more
// for the terminator.
constexpr size_t kMaxMessage = 259;
constexpr size_t kMaxUrl = 2083;
constexpr size_t kMaxPath = 259;
}  // namespace

CDariZiv::CDariZiv(int index) : m_nIndex(index) {}

CDariZiv::~CDariZiv() {
  CloseHandles();
}

bool CDariZiv::SetParams(const std::string& url, const std::string& partFile, CDownManager* owner) {
  m_pOwner = owner;
  // The texts are cut for storage, but a text longer than the limit is still rejected below, so a
  // cut URL or path is never used.
  m_strUrl = url.substr(0, kMaxUrl);
  m_strPartFile = partFile.substr(0, kMaxPath);
  bool accepted = !url.empty() && !partFile.empty() && url.size() <= kMaxUrl && partFile.size() <= kMaxPath &&
                  ParseUrl(m_strUrl, &m_url);
  // A rejected segment keeps no parsed parts, so HostName is empty for it.
  if (!accepted) m_url = UrlParts();
  m_nDownState = accepted ? DOWN_STATE_PARAMS_ACCEPTED : DOWN_STATE_PARAMS_REJECTED;
  Notify();
  return accepted;
}

void CDariZiv::SetMessage(const char* format, ...) {
  char text[kMaxMessage + 1];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts a longer text to kMaxMessage characters and still terminates it.
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  m_strMessage = text;
}

void CDariZiv::Execute(uint32_t) {
  // Once a final coarse state has been reported, an exception ends the segment without a second
  // report.
  try {
    Transfer();
  } catch (const std::exception&) {
    // The owner waits for a final report of every segment it queued.
    if (m_nCoarseState < COARSE_SUCCEEDED) {
      m_nDownState = DOWN_STATE_INTERNAL_ERROR;
      Notify();
    }
  }
}

void CDariZiv::Transfer() {
  // The file is opened with "wb", so a part file left over from an earlier run is truncated, not
  // continued.
  m_hFile = platform::OpenFile(m_strPartFile, "wb");
  if (!m_hFile) {
    SetMessage("%s%s, Error:%d", TextFileNotCreated().c_str(), m_strPartFile.c_str(), platform::LastError());
    return Fail(DOWN_STATE_FILE_NOT_CREATED);
  }

  m_hInternet = platform::InternetSession::Open(kAgent);
  if (!m_hInternet) {
    SetMessage("(::InternetOpen) Error:%d\n", platform::LastInternetError());
    return Fail(DOWN_STATE_OPEN_FAILED);
  }
  // From here on each step checks for an end before going further, so a stop requested during a
  // slow call takes effect right after that call.
  if (CheckAbort()) return;
  Trace(m_nIndex, kTraceInfo, "After ::InternetOpen");

  if (!m_hInternet->SetStatusCallback(&CDariZiv::StatusCallback)) {
    SetMessage("(::InternetSetStatusCallback), Error:%d\n", platform::LastInternetError());
    return Fail(DOWN_STATE_CALLBACK_FAILED);
  }
  if (CheckAbort()) return;

  // StatusCallback turns this address back into the object, so the object must outlive the
  // connection and request; the destructor closes them.
  uintptr_t context = reinterpret_cast<uintptr_t>(this);
  m_hConnect = m_hInternet->Connect(m_url.host, m_url.port, m_url.scheme, context);
  if (!m_hConnect) {
    SetMessage("(::InternetConnect), Error:%d\n", platform::LastInternetError());
    return Fail(DOWN_STATE_CONNECT_FAILED);
  }
  if (CheckAbort()) return;
  Trace(m_nIndex, kTraceInfo, "After ::InternetConnect");

  m_hRequest = m_hConnect->OpenRequest("GET", m_url.path, {"*/*"}, platform::kInternetFlagReload, context);
  if (!m_hRequest) {
    SetMessage("(::HttpOpenRequest), Error:%d\n", platform::LastInternetError());
    return Fail(DOWN_STATE_OPEN_REQUEST_FAILED);
  }
  if (CheckAbort()) return;
  Trace(m_nIndex, kTraceInfo, "After ::HttpOpenRequest");
  // A stop also ends the waits inside the calls below, so it never waits for a slow server.
  m_hRequest->SetCancelFlag(&m_bStop);
  m_nDownState = DOWN_STATE_REQUEST_OPENED;
  Notify();

  if (!m_hRequest->Send()) {
    SetMessage("(::HttpSendRequest), Error:%d\n", platform::LastInternetError());
    return Fail(DOWN_STATE_SEND_FAILED);
  }
  if (CheckAbort()) return;

  std::string statusText;
  // A status text of 32 characters or more counts as a failed query rather than being parsed.
  if (!m_hRequest->QueryStatusCode(&statusText) || statusText.size() >= 32) {
    SetMessage("Failed in call to HttpQueryInfo for HTTP query status code, Error:%d\n", platform::LastInternetError());
    return Fail(DOWN_STATE_QUERY_STATUS_FAILED);
  }
  m_nStatusCode = std::atoi(statusText.c_str());
  // Any code other than 200 fails, e.g. 206 or 404. Codes 401 and 407 get a message and their own
  // state; the rest get only DOWN_STATE_BAD_STATUS.
  if (m_nStatusCode != 200) {
    if (m_nStatusCode == 407 || m_nStatusCode == 401) {
      SetMessage("Authentication errors, Status Code:%d\n", m_nStatusCode);
      return Fail(m_nStatusCode == 407 ? DOWN_STATE_PROXY_AUTH_REQUIRED : DOWN_STATE_AUTH_REQUIRED);
    }
    return Fail(DOWN_STATE_BAD_STATUS);
  }
  if (CheckAbort()) return;
  Trace(m_nIndex, kTraceInfo, "After ::HttpQueryInfo(HTTP_QUERY_STATUS_CODE)");

  std::string lengthText;
  // A missing or overlong length leaves m_nFileSize at 0 on a new segment, and the manager then
  // takes 0 as the total.
  if (m_hRequest->QueryContentLength(&lengthText) && lengthText.size() < 32) {
    m_nFileSize = std::strtoll(lengthText.c_str(), nullptr, 10);
    SetMessage("FileSize: %" PRId64, m_nFileSize);
  }
  m_nDownState = DOWN_STATE_HEADERS_READ;
  Notify();
  if (CheckAbort()) return;

  // Received counts from 0 within this segment; the manager adds the segment's beginBlock offset
  // to place it in the file.
  m_nReceived = 0;
  m_nDownState = DOWN_STATE_RECEIVING;
  Notify();

  char block[kBlockSize];
  size_t bytesRead = 0;
  do {
    if (!m_hRequest->Read(block, sizeof(block), &bytesRead)) {
      SetMessage("(::InternetReadFile), Error:%d\n", platform::LastInternetError());
      return Fail(DOWN_STATE_READ_FAILED);
    }
    // Bytes are written only while the verdict is continue. A read of 0 bytes marks the end of the
    // body and ends the loop.
    if (bytesRead > 0 && m_nVerdict == VERDICT_CONTINUE) {
      if (std::fwrite(block, 1, bytesRead, m_hFile.get()) != bytesRead) {
        SetMessage("%s, Error:%d", TextWriteFailed().c_str(), platform::LastError());
        return Fail(DOWN_STATE_WRITE_FAILED);
      }
      // Each written block is reported, so the manager gets one progress report per block of up to
      // kBlockSize bytes.
      m_nReceived += static_cast<int64_t>(bytesRead);
      Notify();
    }
    if (CheckAbort()) return;
  } while (bytesRead > 0 && m_nVerdict == VERDICT_CONTINUE);

  // Buffered bytes reach the disk only now: a full disk shows here, not in fwrite.
  if (!m_hFile.Close()) {
    SetMessage("%s, Error:%d", TextWriteFailed().c_str(), platform::LastError());
    return Fail(DOWN_STATE_WRITE_FAILED);
  }
  // This is reported only after the file has closed without error, so no bytes are still buffered
  // when it is reported.
  m_nDownState = DOWN_STATE_END_OF_DATA;
  Notify();
}

void CDariZiv::Fail(int32_t downState) {
  // When the stop flag is set, the segment is reported as DOWN_STATE_STOPPED through CheckAbort
  // instead of the given failure.
  if (m_bStop) {
    CheckAbort();
    return;
  }
  m_nDownState = downState;
  Notify();
}

bool CDariZiv::CheckAbort() {
  int32_t verdict = m_nVerdict;
  // A stop outranks completion: with both the stop flag and VERDICT_COMPLETE present, the segment
  // ends as stopped.
  if (m_bStop || verdict == VERDICT_STOP) {
    m_nDownState = DOWN_STATE_STOPPED;
    Notify();
    return true;
  }
  if (verdict == VERDICT_COMPLETE) {
    m_nDownState = DOWN_STATE_COMPLETE;
    Notify();
    return true;
  }
  return false;
}

void CDariZiv::OnStatus(uint32_t status, const std::string& information) {
  int32_t downState;
  // Only the five statuses listed change the state and message. Every other status returns without
  // a report.
  switch (status) {
    case platform::kInternetStatusResolvingName:
      downState = DOWN_STATE_RESOLVING;
      break;
    case platform::kInternetStatusNameResolved:
      downState = DOWN_STATE_RESOLVED;
      break;
    case platform::kInternetStatusConnectingToServer:
      downState = DOWN_STATE_CONNECTING;
      break;
    case platform::kInternetStatusConnectedToServer:
      downState = DOWN_STATE_CONNECTED;
      break;
    case platform::kInternetStatusRedirect:
      downState = DOWN_STATE_REDIRECTED;
      break;
    default:
      return;
  }
  m_nDownState = downState;
  m_strMessage = information.substr(0, kMaxMessage);
  Notify();
}

void CDariZiv::StatusCallback(uintptr_t context, uint32_t status, const std::string& information) {
  // A zero context means no object is attached, and the status is ignored.
  if (context != 0) reinterpret_cast<CDariZiv*>(context)->OnStatus(status, information);
}

void CDariZiv::Notify() {
  COARSE_STATE coarse = CoarseStateOf(m_nDownState);
  // The coarse state is stored before the owner is called, so OnAntNotify reads the new value
  // through CoarseState.
  m_nCoarseState = coarse;
  if (coarse == COARSE_FAILED) Trace(m_nIndex, kTraceInfo, "%s", m_strMessage.c_str());
  // Handles close before the owner hears of a final state, so the part file is already closed when
  // the manager moves it.
  if (coarse == COARSE_SUCCEEDED || coarse == COARSE_FAILED) CloseHandles();
  // Without an owner the verdict is always continue.
  m_nVerdict = m_pOwner ? m_pOwner->OnAntNotify(this) : VERDICT_CONTINUE;
}

// Each handle is released before the one it was opened from: request, then connection, then
// session. The destructor calls this again.
void CDariZiv::CloseHandles() {
  m_hFile.Close();
  m_hRequest.reset();
  m_hConnect.reset();
  m_hInternet.reset();
}

}  // namespace DARIZIV
