#pragma once
// One connection of ours to the CUPS scheduler (CUPS_SERVER or the system's)
// for a label: its default printer, the job, the job's state and its
// cancelling. Every wait is bounded: connecting 5 s, each read or write of a
// request 15 s (the library's shared connection would wait far longer); no
// new connection is made once the program shuts down. One thread only.

#include <memory>
#include <string>

#include "platform/WinTypes.h"

typedef struct _http_s http_t;

// What the scheduler said about a job or a printer.
struct CupsState {
  enum class Answer {
    kState,     // `state` and the texts below hold its state
    kNotFound,  // the scheduler does not know it (any more)
    kNoAnswer,  // no connection, or no readable answer in time
  };
  Answer answer = Answer::kNoAnswer;
  int state = 0;          // IPP job-state (3 pending ... 9 completed) or printer-state
  std::string stateName;  // its keyword: "pending", "processing-stopped", "stopped", ...
  std::string reasons;    // the state reasons but "none", joined with ","
  std::string message;    // the state message (for a job, the printer's when it has one)
  std::string error;      // for kNotFound and kNoAnswer: why

  // "processing-stopped (job-completed-with-errors; Filter failed)", or the
  // error when there is no state.
  std::string Description() const;
};

class CCupsSession {
 public:
  CCupsSession();
  ~CCupsSession();
  CCupsSession(const CCupsSession&) = delete;
  CCupsSession& operator=(const CCupsSession&) = delete;

  // The default destination's name; empty when there is none or no answer.
  CString DefaultPrinter();
  // Hands `file` to `printer`'s queue as one job with the label's media;
  // the job id, 0 when refused (logged).
  int Submit(const CString& printer, const std::string& file, const std::string& title, const CString& widthPoints,
             const CString& heightPoints);
  CupsState JobState(int job);
  CupsState PrinterState(const CString& printer);
  // Cancel-Job; an empty text when cancelled, else why not.
  std::string Cancel(const CString& printer, int job);

 private:
  // The connection, made when there is none; null when it cannot be had.
  http_t* Connection();
  // Get-Job-Attributes or Get-Printer-Attributes of the object `uri` names:
  // its `kind`-state ("job", "printer"), reasons and message.
  CupsState AskState(int operation, const char* uriName, const std::string& uri, const std::string& kind);

  struct HttpClose {
    void operator()(http_t* http) const;
  };
  std::unique_ptr<http_t, HttpClose> m_http;
};
