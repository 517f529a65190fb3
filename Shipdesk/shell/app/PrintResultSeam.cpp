#include "PrintResultSeam.h"

#include "FVGroupView.h"

namespace {
PageFunctionCaller& Caller() {
  static PageFunctionCaller caller;  // GUI thread only
  return caller;
}
}  // namespace

PageFunctionCaller SetPageFunctionCaller(PageFunctionCaller caller) {
  PageFunctionCaller previous = std::move(Caller());
  Caller() = std::move(caller);
  return previous;
}

void CallPageFunction(CFVGroupView* view, const char* function, const CStringArray& args) {
  if (Caller()) {
    Caller()(view, function, args);
  } else if (view) {
    view->InvokeScript(function, args);
  }
}
