#pragma once
// Why a sheet read ended without orders, and the bounds every read obeys: an
// overall time limit and a stop request (the program is exiting or switching
// accounts). Readers poll the budget between pieces of work, so a read ends
// soon after either comes, whatever the file holds.

#include <chrono>
#include <functional>
#include <string_view>

namespace sheet {

enum class ReadFailure {
  kNone,
  kCannotOpen,         // missing, unreadable, or no regular file (a pipe, device, folder)
  kNotASheet,          // neither an Excel 2003 XML workbook nor an .xls workbook that can be read
  kXlsx,               // an Office Open XML workbook (.xlsx), which is not read
  kNoOrderSheet,       // an .xls workbook without a sheet "Sheet1"
  kPasswordProtected,  // an .xls workbook protected by a password
  kTooLarge,           // beyond the row, column, cell or text bounds
  kBadEncoding,        // an XML sheet in an encoding that is not read, or bytes wrong for it
  kTimeLimit,          // the read took longer than its limit
  kStopped,            // the program asked the read to stop
  kNoOrders,           // the sheet was read but holds no order rows
};

// A short English name of the failure, for the logs.
std::string_view ReadFailureName(ReadFailure failure);

class ReadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kDefaultLimit{60};

  ReadBudget() : ReadBudget(kDefaultLimit, {}) {}
  ReadBudget(Clock::duration limit, std::function<bool()> stopRequested)
      : m_deadline(Clock::now() + limit), m_stop(std::move(stopRequested)) {}

  // kNone while the read may go on, else kStopped or kTimeLimit (and from
  // then on always that).
  ReadFailure Check() {
    if (m_over != ReadFailure::kNone) return m_over;
    if (m_stop && m_stop()) {
      m_over = ReadFailure::kStopped;
    } else if (Clock::now() > m_deadline) {
      m_over = ReadFailure::kTimeLimit;
    }
    return m_over;
  }

 private:
  Clock::time_point m_deadline;
  std::function<bool()> m_stop;
  ReadFailure m_over = ReadFailure::kNone;
};

}  // namespace sheet
