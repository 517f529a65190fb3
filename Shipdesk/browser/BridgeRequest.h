#pragma once
// How a call of window.external arrives: a GET of
// "<scheme>:/<tab token>/<member>?a=<JSON array of texts, URL-encoded>".
// The address is page-made, so anything else is no call.

#include <QString>

#include <optional>

#include "platform/WinTypes.h"

class QUrl;

struct BridgeRequest {
  QString token;
  QString member;
  CStringArray args;  // code page 936; a value that is not a text is empty
};

// The call an address carries, or nothing when its path is not exactly
// token and member or its "a" is not a JSON array.
std::optional<BridgeRequest> ReadBridgeRequest(const QUrl& address);
