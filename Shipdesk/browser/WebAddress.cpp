#include "WebAddress.h"

#include "BridgeHost.h"
#include "platform/CodePage.h"
#include "platform/gui/QtText.h"

namespace {
constexpr int kErrorLevel = 1;
// A refused address is logged up to this many bytes.
constexpr size_t kLoggedAddressMax = 512;
}  // namespace

QUrl TabAddressUrl(const CString& address) {
  return QUrl(platform::gui::AnsiToQString(address), QUrl::TolerantMode);
}

bool IsWebAddress(const QUrl& address) {
  // The scheme comes out of the parse in lower case.
  const QString scheme = address.scheme();
  return address.isValid() && (scheme == u"http" || scheme == u"https") && !address.host().isEmpty();
}

bool IsWebAddress(const CString& address) { return IsWebAddress(TabAddressUrl(address)); }

bool AcceptTabAddress(const CString& address) {
  if (IsWebAddress(address)) return true;
  // The logger writes the text as data and escapes its control bytes.
  if (CBridgeHost* host = GetBridgeHost()) {
    host->WriteProgramLog(kErrorLevel, platform::Utf8ToAnsiText("不是 http 或 https 网页的地址，未打开：") +
                                           address.substr(0, kLoggedAddressMax) +
                                           (address.size() > kLoggedAddressMax ? "..." : ""));
  }
  return false;
}
