#pragma once
// Calls a function of a page's script by name, for the tab's view
// (CFVGroupView::CallScriptFunction and InvokeScript). The arguments are
// handed over as encoded string values, never spliced into script text, so
// they reach the function unchanged whatever they contain. GUI thread only.

#include <QVariant>

#include "BrowserIds.h"
#include "platform/WinTypes.h"

class QWebEnginePage;
class QWidget;

// Raised by a page function that throws.
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009L);

// How long a call waits for the page; a page that does not answer by then
// (a busy or hung script) counts as a call that did not run.
inline constexpr int kScriptCallWaitMs = 10000;

// Runs `name` with `args` (code page 936 texts, first argument first) in
// `page` and waits for it. TRUE when the function ran; `result` then gets its
// return value. A missing function answers FALSE silently; no page, or a
// function that throws, shows the message box (owner `owner`) first.
BOOL InvokePageScript(QWebEnginePage* page, QWidget* owner, const CString& name, const CStringArray& args,
                      QVariant* result);

// The system's message text for `hr`, or "FormatMessage Netive Error".
CString GetScriptErrorText(HRESULT hr);
