#pragma once
// The channel behind window.external. Page script reaches the client with a
// synchronous request to a URL scheme of our own, answered on the GUI thread
// while the page waits, so each member answers in the statement that calls
// it. The scheme must be registered before the application object exists.

#include <QString>
#include <QStringList>

class QUrl;

// The scheme the injected script calls.
inline constexpr char kBridgeScheme[] = "shipdesk-external";

// Registers the scheme; must run before the QApplication is made. Linking
// the browser does it during static initialisation; calling it again does
// nothing.
void RegisterBridgeScheme();

// Lets the default profile (every tab's) answer the scheme; once is enough.
void InstallBridgeSchemeHandler();

// The company's hosts, lower case: the hosts of the service addresses in the
// settings and those listed under "TrustedHosts" in the provisioning file
// (separated by commas, semicolons or blanks). Only pages from these hosts
// get window.external.
QStringList TrustedBridgeHosts();
bool IsTrustedBridgeOrigin(const QUrl& origin);
