#include "CupsSession.h"

#include <cups/cups.h>

#include <cstdio>
#include <iterator>

#include "platform/gui/WorkerThreads.h"

namespace {

// The scheduler is local; it answers in milliseconds or is not there.
constexpr int kConnectTimeoutMs = 5000;
constexpr auto kRequestLimit = std::chrono::seconds(15);
// How often a waiting request looks at the program's exit.
constexpr double kWaitSliceSeconds = 0.05;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

std::string JoinedKeywords(ipp_t* response, const char* name) {
  std::string joined;
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
    if (const char* value = ippGetString(attribute, i, nullptr)) joined += (joined.empty() ? "" : ",") + std::string(value);
  }
  return joined;
}

std::string TextOf(ipp_t* response, const char* name) {
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_TEXT);
  const char* value = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
  return value ? value : "";
}

std::string LastError() {
  const char* text = cupsLastErrorString();
  return std::string(ippErrorString(cupsLastError())) + (text && *text ? std::string(": ") + text : "");
}

}  // namespace

std::string CupsJobStatus::Description() const {
  if (answer != Answer::kState) return error;
  std::string details = reasons;
  if (!message.empty()) details += (details.empty() ? "" : "; ") + message;
  return details.empty() ? stateName : stateName + " (" + details + ")";
}

void CCupsSession::HttpClose::operator()(http_t* http) const { httpClose(http); }

CCupsSession::CCupsSession() = default;
CCupsSession::~CCupsSession() = default;

int CCupsSession::KeepWaiting(http_t*, void* self) {
  const auto* session = static_cast<const CCupsSession*>(self);
  return !platform::gui::ShuttingDown() && std::chrono::steady_clock::now() < session->m_requestDeadline;
}

void CCupsSession::StartRequest() { m_requestDeadline = std::chrono::steady_clock::now() + kRequestLimit; }

http_t* CCupsSession::Connection() {
  if (!m_http && !platform::gui::ShuttingDown()) {
    m_http.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                              nullptr));
    if (m_http) httpSetTimeout(m_http.get(), kWaitSliceSeconds, KeepWaiting, this);
  }
  StartRequest();
  return m_http.get();
}

CString CCupsSession::DefaultPrinter() {
  http_t* http = Connection();
  const char* name = http ? cupsGetDefault2(http) : nullptr;
  return name ? CString(name) : CString();
}

int CCupsSession::Submit(const CString& printer, const std::string& file, const std::string& title,
                         const CString& widthPoints, const CString& heightPoints) {
  http_t* http = Connection();
  if (!http) return 0;
  cups_option_t* options = nullptr;
  int count = 0;
  // Without the media the queue's default paper (A4, Letter) would be used.
  const std::string media = "Custom." + widthPoints + "x" + heightPoints;
  count = cupsAddOption("media", media.c_str(), count, &options);
  const int job = cupsPrintFile2(http, printer.c_str(), file.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  return job;
}

CupsJobStatus CCupsSession::JobStatus(int job) {
  CupsJobStatus status;
  http_t* http = Connection();
  if (!http) {
    status.error = "no connection to the scheduler " + std::string(cupsServer());
    return status;
  }
  IppMessage request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
  char uri[64];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const kWanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                        "job-printer-state-message"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kWanted)), nullptr, kWanted);
  // cupsDoRequest frees the request, and reconnects a connection the
  // scheduler closed.
  const IppMessage response(cupsDoRequest(http, request.release(), "/jobs/"));
  const ipp_status_t result = cupsLastError();
  ipp_attribute_t* state = response ? ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM) : nullptr;
  if (result == IPP_STATUS_ERROR_NOT_FOUND) {
    status.answer = CupsJobStatus::Answer::kNotFound;
    status.error = LastError();
  } else if (!state || result > IPP_STATUS_OK_EVENTS_COMPLETE) {
    status.error = response ? LastError() : "no answer from the scheduler: " + LastError();
  } else {
    status.answer = CupsJobStatus::Answer::kState;
    status.state = ippGetInteger(state, 0);
    status.stateName = ippEnumString("job-state", status.state);
    status.reasons = JoinedKeywords(response.get(), "job-state-reasons");
    status.message = TextOf(response.get(), "job-printer-state-message");
    if (status.message.empty()) status.message = TextOf(response.get(), "job-state-message");
  }
  return status;
}

std::string CCupsSession::Cancel(const CString& printer, int job) {
  http_t* http = Connection();
  if (!http) return "no connection to the scheduler " + std::string(cupsServer());
  return cupsCancelJob2(http, printer.c_str(), job, 0) == IPP_STATUS_OK ? std::string() : LastError();
}
