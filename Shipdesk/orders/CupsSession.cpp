#include "CupsSession.h"

#include <cups/cups.h>

#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/gui/WorkerThreads.h"

namespace {

// The scheduler is local; it answers in milliseconds or is not there.
constexpr int kConnectTimeoutMs = 5000;
// Every read or write. libcups puts it on the socket itself, where a short
// one fails busy exchanges: it cannot serve to watch for the program's exit.
constexpr double kIoTimeoutSeconds = 15.0;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

std::string JoinedKeywords(ipp_t* response, const char* name) {
  std::string joined;
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
    const char* value = ippGetString(attribute, i, nullptr);
    if (value && std::string_view(value) != "none") joined += (joined.empty() ? "" : ",") + std::string(value);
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

std::string CupsState::Description() const {
  if (answer != Answer::kState) return error;
  std::string details = reasons;
  if (!message.empty()) details += (details.empty() ? "" : "; ") + message;
  return details.empty() ? stateName : stateName + " (" + details + ")";
}

void CCupsSession::HttpClose::operator()(http_t* http) const { httpClose(http); }

CCupsSession::CCupsSession() = default;
CCupsSession::~CCupsSession() = default;

http_t* CCupsSession::Connection() {
  if (!m_http && !platform::gui::ShuttingDown()) {
    m_http.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                              nullptr));
    if (m_http) httpSetTimeout(m_http.get(), kIoTimeoutSeconds, nullptr, nullptr);
  }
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

CupsState CCupsSession::JobState(int job) {
  return AskState(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", "ipp://localhost/jobs/" + std::to_string(job), "job");
}

CupsState CCupsSession::PrinterState(const CString& printer) {
  return AskState(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", "ipp://localhost/printers/" + printer, "printer");
}

CupsState CCupsSession::AskState(int operation, const char* uriName, const std::string& uri,
                                 const std::string& kind) {
  CupsState status;
  http_t* http = Connection();
  if (!http) {
    status.error = "no connection to the scheduler " + std::string(cupsServer());
    return status;
  }
  const std::string state = kind + "-state";
  const std::string reasons = kind + "-state-reasons";
  const std::string message = kind + "-state-message";
  const char* const wanted[] = {state.c_str(), reasons.c_str(), message.c_str(), "job-printer-state-message"};
  IppMessage request(ippNewRequest(static_cast<ipp_op_t>(operation)));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(wanted)), nullptr, wanted);
  // cupsDoRequest frees the request, and reconnects a connection the
  // scheduler closed.
  const IppMessage response(cupsDoRequest(http, request.release(), "/"));
  const ipp_status_t result = cupsLastError();
  ipp_attribute_t* stateValue = response ? ippFindAttribute(response.get(), state.c_str(), IPP_TAG_ENUM) : nullptr;
  if (result == IPP_STATUS_ERROR_NOT_FOUND) {
    status.answer = CupsState::Answer::kNotFound;
    status.error = LastError();
  } else if (!stateValue || result >= IPP_STATUS_REDIRECTION_OTHER_SITE) {  // not a successful status
    status.error = response ? LastError() : "no answer from the scheduler: " + LastError();
    // The next question connects anew, within our bound: libcups would
    // reconnect this one with a wait of its own (30 s).
    if (!response) m_http.reset();
  } else {
    status.answer = CupsState::Answer::kState;
    status.state = ippGetInteger(stateValue, 0);
    status.stateName = ippEnumString(state.c_str(), status.state);
    status.reasons = JoinedKeywords(response.get(), reasons.c_str());
    status.message = TextOf(response.get(), "job-printer-state-message");
    if (status.message.empty()) status.message = TextOf(response.get(), message.c_str());
  }
  return status;
}

std::string CCupsSession::Cancel(const CString& printer, int job) {
  http_t* http = Connection();
  if (!http) return "no connection to the scheduler " + std::string(cupsServer());
  return cupsCancelJob2(http, printer.c_str(), job, 0) == IPP_STATUS_OK ? std::string() : LastError();
}
