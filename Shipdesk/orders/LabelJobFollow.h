#pragma once
// A label is printed when its CUPS job has completed, not when the queue took
// it: a full spool, a stopped printer or a scheduler that dies can each leave
// an accepted job without a page. So the job is followed through IPP until
// it ends, within a bound.

#include <chrono>

#include "CupsSession.h"
#include "platform/WinTypes.h"

// The longest a label job may take from its acceptance to its completion.
// One not completed by then is cancelled, so that a reprint of the label
// cannot come out twice once the printer goes on.
inline constexpr std::chrono::milliseconds kLabelJobBound{60000};

// True when job `job` on `printer` has completed. False, with its state and
// reasons in the log, when it was aborted or cancelled, stopped (it is then
// cancelled), gone from the scheduler, or not completed within the bound
// (then cancelled). Also false, within 100 ms and without cancelling, once
// the program shuts down: the job is left to the printer. Blocks: call it on
// a worker thread.
bool FollowLabelJob(CCupsSession& cups, const CString& printer, int job);

// Tests only: the bound of the jobs followed from now on (0: kLabelJobBound).
void SetLabelJobBoundForTesting(std::chrono::milliseconds bound);
