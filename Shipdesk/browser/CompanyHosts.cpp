#include "CompanyHosts.h"

#include <QUrl>

#include "OptionCtrl.h"
#include "Provisioning.h"
#include "platform/gui/QtText.h"

namespace {

void AddHost(QStringList& hosts, const QString& host) {
  const QString lower = host.trimmed().toLower();
  if (!lower.isEmpty() && !hosts.contains(lower)) hosts.append(lower);
}

void AddUrlHost(QStringList& hosts, const CString& address) {
  if (!address.empty()) AddHost(hosts, QUrl(platform::gui::AnsiToQString(address), QUrl::TolerantMode).host());
}

}  // namespace

QStringList CompanyHosts() {
  const COptionData& o = COptionCtrl::GetOptionData();
  QStringList hosts;
  for (const CString& address :
       {o.GetMachprintUpdateUrl(), o.GetUserPermissionUrl(), o.GetFirstLink(), o.GetQueryLink(),
        o.GetUpdateClientUrl(), o.GetAccountLoginUrl(), o.GetUserOsUpdatetUrl(), o.GetMenuUrl(),
        o.GetMailLabelPdfUrl(), o.GetMailImportUrl(), o.GetFvHomeUrl(), o.GetSessionMsgUrl(), o.GetLoginTypeUrl()})
    AddUrlHost(hosts, address);
  // Listed hosts are separated by commas, semicolons or white space. A plain
  // scan: the page bridge asks on every navigation, and a regular expression
  // would bring the pattern compiler into the process for one split.
  const QString listed = QString::fromStdString(CProvisioning::Get().Value("TrustedHosts", ""));
  qsizetype start = 0;
  for (qsizetype at = 0; at <= listed.size(); ++at) {
    if (at < listed.size() && listed[at] != u',' && listed[at] != u';' && !listed[at].isSpace()) continue;
    AddHost(hosts, listed.mid(start, at - start));
    start = at + 1;
  }
  return hosts;
}

bool IsCompanyAddress(const QUrl& address) {
  const QString scheme = address.scheme();
  if (!address.isValid() || (scheme != u"http" && scheme != u"https")) return false;
  return CompanyHosts().contains(address.host().toLower());
}

bool IsCompanyAddress(const CString& address) {
  return IsCompanyAddress(QUrl(platform::gui::AnsiToQString(address), QUrl::StrictMode));
}
