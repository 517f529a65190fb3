#pragma once
// The portal's page frame (style, header with the title), shared by the
// portal's pages.

#include <string>

#include "simulator/ServiceSimulator.h"

namespace sim {

// A whole page: `title` (UTF-8, escaped here) in the header, `body` as is.
std::string PortalHtml(const std::string& title, const std::string& body);

// The order-import page: what the client posted, decoded and shown.
simhttp::Reply OrderImportPage(ServiceSimulator& simulator, const simhttp::Request& request, const std::string& path);

// The label page: demo orders to print through the client, with the results
// the client reports.
simhttp::Reply LabelPrintPage(ServiceSimulator& simulator, const simhttp::Request& request, const std::string& path);

}  // namespace sim
