#pragma once
// The waybill the label service draws for an order: sender and recipient
// (DemoOrders.h), the waybill number as a Code 128 barcode (libzint) and as
// text, on a page of the label's size, its Chinese text in an embedded CJK
// font (Qt's PDF writer; needs a QGuiApplication in the process).

#include <string>

#include "LabelPdf.h"

namespace sim {

// The number as the barcode holds it: the waybill number when it is 1 to 40
// printable ASCII characters; otherwise empty (the waybill then has no code).
std::string WaybillBarcodeText(const std::string& waybillNumber);

// A one-page PDF of the waybill; empty when it cannot be drawn (no
// QGuiApplication). Any thread.
std::string WaybillPdf(const std::string& waybillNumber, LabelPage page);

}  // namespace sim
