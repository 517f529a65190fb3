#pragma once
// The label print worker: download the job's label (order-file service or
// HTTP), print it, report the result to the page through the main frame.

#include "PrintJobHost.h"
#include "PrintJobs.h"

// Queues `job` for the one label worker, which takes the jobs first in, first
// out, so labels print in the order the page asked for them. Starts that
// worker when none runs; it ends once the queue is empty. The job goes by
// value: emptying the application's print queue cannot take it away. False
// when no worker can start (the program is ending): the job is dropped.
// Any thread; it waits for nothing.
bool QueuePrintOrderJob(ORDER_PRINT_INFO job, CPrintJobHost& host);

// One job on the calling worker thread. Holds g_printLock from download to
// result, then shows a failure's text in a message box; returns 0.
UINT PrintOrderThreadProc(ORDER_PRINT_INFO job, CPrintJobHost& host);
