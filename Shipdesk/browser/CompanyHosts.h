#pragma once
// The company's hosts: those of the service addresses in the settings and
// those listed under "TrustedHosts" in the provisioning file (separated by
// commas, semicolons or blanks). Pages from these hosts get window.external;
// update packages are fetched only from them.

#include <QStringList>

#include "platform/WinTypes.h"

class QUrl;

// Lower case, each once.
QStringList CompanyHosts();

// An http or https address whose host is one of the company's.
bool IsCompanyAddress(const QUrl& address);
bool IsCompanyAddress(const CString& address);  // code page 936 text
