#pragma once
// The label pages of the label services: the size a label template names,
// and the fixed label of about 100 KB that the benchmark and the order-file
// service's LABEL-... ids get (an order's own waybill is WaybillPdf.h).

#include <string>

namespace sim {

// A label page's size in points.
struct LabelPage {
  unsigned width = 288;
  unsigned height = 432;
};

// The page a size text "W*H" in inches names (the label form's "tname", as
// "4*6" or "4*8"); 4 x 6 inches unless it is 2 to 12 inches wide and 3 to
// 12 inches high.
LabelPage LabelPageFor(const std::string& sizeText);

// A one-page label PDF of about 100 KB (4 x 6 inches unless `page` says
// otherwise): a title and the order id at the top, a field of random bars
// below (no code a scanner reads), always the same size for a benchmark,
// every offset in its cross-reference table exact. With `recoverableError`
// the page's drawing starts with an operator that lacks its operands, an
// error a PDF reader skips.
std::string LabelPdf(const std::string& orderId, LabelPage page = {}, bool recoverableError = false);

}  // namespace sim
