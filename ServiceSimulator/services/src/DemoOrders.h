#pragma once
// The demo orders of the portal's label page (面单打印), and what their
// waybills print: who sends, who receives, at which label size.

#include <span>
#include <string>

namespace sim {

struct DemoParty {
  const char* name;  // UTF-8, as every text here
  const char* phone;
  const char* address;
};

struct DemoParties {
  DemoParty sender;
  DemoParty recipient;
};

struct DemoOrder {
  const char* id;    // the waybill number
  const char* size;  // the label template: width*height in inches
  DemoParties parties;
};

// In the order the label page lists them.
std::span<const DemoOrder> DemoOrders();

// Who sends and who receives the order with waybill number `id`: a demo
// order's own; for any other number the demo customer and a stand-in
// recipient, so every number the label service is asked for has a waybill.
DemoParties PartiesOf(const std::string& id);

}  // namespace sim
