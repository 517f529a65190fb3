#pragma once
// One label print job and the application's print queue. The queue belongs
// to the application object (CFVGroupApp::m_arrPrintQueue); entries are
// only appended, and the queue is emptied as a whole once it holds more than
// 100. Every read or change of it holds g_printQueueLock for that one step
// only: the GUI thread takes this lock, so it must never be the lock a print
// worker holds while it sends to the GUI thread.

#include <mutex>
#include <vector>

#include "platform/WinTypes.h"

struct ORDER_PRINT_INFO {
  CString orderIds;  // as the page passed it: one waybill id, or several joined by "@"
  CString tname;     // label template name: the first 8 bytes of the page's size text
  float width = 0;   // inches
  float height = 0;  // inches
};

// The class library's array, addressed by index.
template <class TYPE, class ARG_TYPE>
using CArray = std::vector<TYPE>;

using CPrintQueue = CArray<ORDER_PRINT_INFO, ORDER_PRINT_INFO>;

// The queue's own lock; see above.
inline std::mutex g_printQueueLock;

// The design's limit: above this many jobs the queue is emptied before the
// next append (and by the clear command).
inline constexpr size_t kPrintQueueClearAbove = 100;
