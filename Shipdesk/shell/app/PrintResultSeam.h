#pragma once
// Where the main frame hands a label print result to the active tab's page:
// the page function "print_complete" with the order ids, the result text and
// "TRUE"/"FALSE", through the view's script call. Tests install a caller of
// their own to see the call without a page.

#include <functional>

#include "platform/WinTypes.h"

class CFVGroupView;

using PageFunctionCaller = std::function<void(CFVGroupView* view, const char* function, const CStringArray& args)>;

// Returns the previous caller; an empty one restores the view's script call.
PageFunctionCaller SetPageFunctionCaller(PageFunctionCaller caller);
void CallPageFunction(CFVGroupView* view, const char* function, const CStringArray& args);
