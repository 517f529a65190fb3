#include "ServerAddresses.h"

#include <algorithm>
#include <cctype>

#include <QDesktopServices>
#include <QUrl>

#include "UrlEncode.h"

CString XmlMenuCommandAddress(const CString& src, const CString& sessionId) {
  return src + (src.find('?') != CString::npos ? "&sid=" : "?sid=") + sessionId;
}

CString WaybillQueryAddress(const CString& queryLink, const CString& sessionId, const CString& number) {
  return queryLink + "?" + "sid=" + sessionId + "&mailno=" + CURLEncode().Encode(number.c_str());
}

bool IsBrowserAddress(const CString& address) {
  std::string scheme = address.substr(0, address.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return address.find(':') != CString::npos && (scheme == "http" || scheme == "https");
}

void OpenUrlInDefaultBrowser(const CString& address) {
  if (!IsBrowserAddress(address)) return;
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                                 QUrl::TolerantMode));
}
