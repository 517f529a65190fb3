#pragma once
// The one rule for addresses that a page (openTabView) or a server (a
// message) asks the client to open in a tab: web pages only, that is http or
// https with a host. Local files, script, data and the client's own schemes
// never open from there. Texts are code page 936 bytes.

#include <QUrl>

#include "platform/WinTypes.h"

// The address as a tab reads it (the view's Navigate2).
QUrl TabAddressUrl(const CString& address);

bool IsWebAddress(const QUrl& address);
bool IsWebAddress(const CString& address);
