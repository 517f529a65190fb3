#pragma once
// A portal page that calls every member of window.external once and posts
// what it saw to the simulator, so a test can check both what the client did
// and what the page received. The posts are in the request log like any
// other request.

#include <map>
#include <string>

#include "simulator/ServiceSimulator.h"

namespace sim {

inline constexpr char kBridgeTestPagePath[] = "/portal/bridge-test";
// Two POSTs with a JSON body: first every member's answer, then
// openTabView's answer (that call leaves the page for the home page).
inline constexpr char kBridgeTestResultPath[] = "/portal/bridge-test/result";

std::string BridgeTestPageHtml();
void AddBridgeTestPage(std::map<std::string, ServiceSimulator::Service>& services);

}  // namespace sim
