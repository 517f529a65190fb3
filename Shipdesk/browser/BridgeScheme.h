#pragma once
// The channel behind window.external. Page script reaches the client with a
// synchronous request to a URL scheme of our own, answered on the GUI thread
// while the page waits, so each member answers in the statement that calls
// it. The scheme must be registered before the application object exists.

#include <QString>

class QUrl;

// The scheme the injected script calls: <scheme>:/<token>/<member>?a=<texts>.
inline constexpr char kBridgeScheme[] = "shipdesk-external";

// Registers the scheme; must run before the QApplication is made. Linking
// the browser does it during static initialisation; calling it again does
// nothing.
void RegisterBridgeScheme();

// Lets the default profile (every tab's) answer the scheme; once is enough.
void InstallBridgeSchemeHandler();

// The header a tab's page puts on its calls to the scheme, naming its tab.
inline constexpr char kBridgeCallKeyHeader[] = "X-Shipdesk-Call";

// The token of a call to the scheme, or empty when the address is not one.
QString BridgeCallToken(const QUrl& call);
