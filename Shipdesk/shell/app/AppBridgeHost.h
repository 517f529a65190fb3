#pragma once
// theApp as the host of every tab's window.external: its print queue, import
// flag and wait dialog, and the workers the members start.

#include "BridgeHost.h"

// The one host; the application sets it with SetBridgeHost at start-up.
CBridgeHost& AppBridgeHost();
