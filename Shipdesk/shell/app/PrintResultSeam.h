#pragma once
// Where the main frame hands a label print result to the active tab's page:
// the page function "print_complete" with the order ids, the result text and
// "TRUE"/"FALSE". Calling page functions arrives with the page script bridge
// (CFVGroupView::CallScriptFunction); until then no page function is called,
// and the bridge installs its caller here.

#include <functional>

#include "platform/WinTypes.h"

class CFVGroupView;

using PageFunctionCaller = std::function<void(CFVGroupView* view, const char* function, const CStringArray& args)>;

// Returns the previous caller; an empty one calls nothing.
PageFunctionCaller SetPageFunctionCaller(PageFunctionCaller caller);
void CallPageFunction(CFVGroupView* view, const char* function, const CStringArray& args);
