#pragma once
// The login reply as the server sends it may carry bytes around its XML.

#include "platform/WinTypes.h"

// The reply cut to its markup: from the first "<" (the start when there is
// none) to the last ">" after it; empty when there is no such ">".
CString MarkupOnly(CString text);
