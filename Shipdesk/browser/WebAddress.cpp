#include "WebAddress.h"

#include "platform/gui/QtText.h"

QUrl TabAddressUrl(const CString& address) {
  return QUrl(platform::gui::AnsiToQString(address), QUrl::TolerantMode);
}

bool IsWebAddress(const QUrl& address) {
  // The scheme comes out of the parse in lower case.
  const QString scheme = address.scheme();
  return address.isValid() && (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

bool IsWebAddress(const CString& address) { return IsWebAddress(TabAddressUrl(address)); }
