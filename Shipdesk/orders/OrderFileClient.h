#pragma once
// Download of one order's label file from the order-file SOAP service, chunk
// by chunk, into a local file.

// Results of DownloadOrderFile.
enum : int {
  kOrderFileReceived = 0,     // the whole file was received (also when the local file could
                              // not be opened: nothing was written, the caller finds no file)
  kOrderFileNotReceived = 1,  // no file for the order, or it did not arrive whole (a later
                              // request failed, a size or time limit, writing failed)
  kOrderFileServiceFailed = 2 // the first request failed (no service, HTTP/XML error, SOAP fault)
};

// Asks the service at `endpoint` (one URL, or several separated by blanks,
// tried in turn when a connection fails) for the file of `orderId` and writes
// it to `localPath`, replacing what was there. Returns 0, 1 or 2 (above). A
// download that fails once it has begun writing removes the file, so it never
// leaves part of a file behind. Every wait is bounded (OrderFileLimits.h),
// but a download takes network time: call it from a worker thread.
int DownloadOrderFile(const char* localPath, const char* endpoint, const char* orderId);
