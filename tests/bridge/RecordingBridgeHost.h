/*
 * Stores what the bridge members ask of the application in public lists and counters, which a test
 * reads after its page has made the calls. It starts no thread and shows no window. A test steers
 * the answers through importing and serviceOn; SetImporting sets the former for good.
 */
#pragma once
// An application stand-in for window.external that records what the members
// asked of it.

#include <utility>
#include <vector>

#include "BridgeHost.h"
#include "PrintDirect.h"

namespace bridge_testing {

class RecordingHost : public CBridgeHost {
 public:
  // Jobs handed to StartPrintDirectThread belong to the recorder from then on, so they stay
  // readable until it is destroyed.
  ~RecordingHost() override {
    for (PRINT_DIRECT_INFO* info : directJobs) FreePrintDirectInfo(info);
  }
  CPrintQueue& PrintQueue() override { return queue; }
  void StartPrintOrderThread(size_t job) override { startedJobs.push_back(job); }
  bool IsImporting() const override { return importing; }
  void SetImporting() override { importing = true; }
  void StartImportOrderThread() override { ++importsStarted; }
  void ShowWaitMessage(const CString& text) override { waitTexts.push_back(text); }
  void HideWaitDialog() override { ++waitHidden; }
  void StartPrintDirectThread(PRINT_DIRECT_INFO* info) override { directJobs.push_back(info); }
  int CheckPrintService() override { return serviceOn; }
  void WriteProgramLog(int level, const CString& text) override { programLog.emplace_back(level, text); }

  CPrintQueue queue;
  std::vector<size_t> startedJobs;
  bool importing = false;
  int importsStarted = 0;
  std::vector<CString> waitTexts;
  int waitHidden = 0;
  std::vector<PRINT_DIRECT_INFO*> directJobs;
  int serviceOn = 0;
  std::vector<std::pair<int, CString>> programLog;
};

}  // namespace bridge_testing
