#pragma once
// The addresses the server menu and the waybill box open, with the session id.

#include "platform/WinTypes.h"

// `src` + "&sid=" + sid when `src` already has a query ("?"), else
// `src` + "?sid=" + sid.
CString XmlMenuCommandAddress(const CString& src, const CString& sessionId);

// queryLink + "?sid=" + sid + "&mailno=" + the number percent-encoded
// (letters, digits, "'", "-", "." and "_" stay), so a number can never add
// parameters of its own.
CString WaybillQueryAddress(const CString& queryLink, const CString& sessionId, const CString& number);

// The address a page in the default browser may be opened with: http and
// https only, so a server text cannot make the desktop open a local file or
// start another program's handler.
bool IsBrowserAddress(const CString& address);

// Hands an address to the desktop's URL opener (the default browser); an
// address that is not http or https is not opened.
void OpenUrlInDefaultBrowser(const CString& address);
