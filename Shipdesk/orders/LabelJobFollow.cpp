#include "LabelJobFollow.h"

#include <cups/ipp.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "AppLogger.h"
#include "platform/gui/WorkerThreads.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::atomic<milliseconds::rep> g_boundForTesting{0};

milliseconds Bound() {
  const milliseconds::rep testing = g_boundForTesting.load();
  return testing > 0 ? milliseconds(testing) : kLabelJobBound;
}

// "60 s", or "1500 ms" for a bound of no whole seconds.
std::string BoundText(milliseconds bound) {
  const auto count = bound.count();
  return count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
}

// A label printed in a second or so is seen soon; a slow one is not asked
// about more than four times a second.
constexpr milliseconds kFirstPause{20};
constexpr milliseconds kLongestPause{250};
// The exit is seen within this.
constexpr milliseconds kPauseSlice{50};

// Waits `pause`, or less when the program shuts down meanwhile.
void Pause(milliseconds pause) {
  const auto end = Clock::now() + pause;
  while (!platform::gui::ShuttingDown() && Clock::now() < end) {
    std::this_thread::sleep_for(std::min<Clock::duration>(kPauseSlice, end - Clock::now()));
  }
}

class JobFollower {
 public:
  JobFollower(CCupsSession& cups, const CString& printer, int job) : m_cups(cups), m_printer(printer), m_job(job) {}

  bool Follow() {
    const milliseconds bound = Bound();
    const auto deadline = Clock::now() + bound;
    milliseconds pause = kFirstPause;
    CupsState status;
    for (;;) {
      if (platform::gui::ShuttingDown()) {
        Log("left to the printer as the program exits, " + LastSeen(status));
        return false;
      }
      status = m_cups.JobState(m_job);
      if (status.answer == CupsState::Answer::kNotFound) {
        Log("is gone from the scheduler (" + status.Description() + ")");
        return false;
      }
      if (status.answer == CupsState::Answer::kState) {
        m_lastState = status;
        switch (status.state) {
          case IPP_JSTATE_COMPLETED:
            return true;
          case IPP_JSTATE_CANCELED:
          case IPP_JSTATE_ABORTED:
            Log("ended " + status.Description());
            return false;
          case IPP_JSTATE_STOPPED:
            // A stopped job prints when the printer goes on again, maybe
            // after the label was printed anew.
            Log(status.Description() + CancelResult());
            return false;
          default:
            break;  // pending, held or processing
        }
      }
      if (Clock::now() >= deadline) {
        Log("not completed within " + BoundText(bound) + ", " + LastSeen(status) + PrinterSeen() + CancelResult());
        return false;
      }
      Pause(std::min<milliseconds>(pause, std::chrono::ceil<milliseconds>(deadline - Clock::now())));
      pause = std::min(pause * 2, kLongestPause);
    }
  }

 private:
  // ": cancelled", or why it could not be.
  std::string CancelResult() {
    const std::string refusal = m_cups.Cancel(m_printer, m_job);
    return refusal.empty() ? ": cancelled" : ": cannot be cancelled (" + refusal + ")";
  }

  // The last state the scheduler told, and the latest question's error.
  std::string LastSeen(const CupsState& latest) const {
    std::string seen = m_lastState.answer == CupsState::Answer::kState ? "last " + m_lastState.Description() : "";
    if (latest.answer == CupsState::Answer::kNoAnswer && !latest.error.empty()) {
      seen += (seen.empty() ? "" : ", then ") + latest.error;
    }
    return seen.empty() ? "no state heard" : seen;
  }

  // Why a job waits may be its printer's: ", the printer stopped (paused)".
  std::string PrinterSeen() {
    const CupsState printer = m_cups.PrinterState(m_printer);
    return printer.answer == CupsState::Answer::kState ? ", the printer " + printer.Description() : "";
  }

  void Log(const std::string& what) const {
    LogErrorText(("label job " + std::to_string(m_job) + " on " + m_printer + " " + what).c_str());
  }

  CCupsSession& m_cups;
  const CString m_printer;
  const int m_job;
  CupsState m_lastState;  // the last answer with a state
};

}  // namespace

bool FollowLabelJob(CCupsSession& cups, const CString& printer, int job) {
  return JobFollower(cups, printer, job).Follow();
}

void SetLabelJobBoundForTesting(milliseconds bound) { g_boundForTesting.store(bound.count()); }
