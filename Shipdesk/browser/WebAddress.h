#pragma once
// The one rule for addresses loaded into a tab, whoever asks (the client's
// own pages, a server's menu or message, a page's openTabView): web pages
// only, that is http or https with a host. Local files, script, data and the
// client's own schemes never open. Texts are code page 936 bytes.

#include <QUrl>

#include "platform/WinTypes.h"

// The address as a tab reads it (the view's Navigate2).
QUrl TabAddressUrl(const CString& address);

bool IsWebAddress(const QUrl& address);
bool IsWebAddress(const CString& address);

// IsWebAddress for an address about to be loaded into a tab; one that is
// not is refused with one line in the program log naming it.
bool AcceptTabAddress(const CString& address);
