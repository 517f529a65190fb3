#pragma once
// Sheet to order JSON: one JSON object per order row, members in column order
// named by the column names (a column without a name, or named exactly
// "items", is left out), all of them JSON strings; the objects form one array
// in row order, written by json::Writer. The text is UTF-8 in both sheet
// modes; in provider mode every object starts with the member "5", the row
// label.

#include <chrono>
#include <functional>
#include <string>

#include "Json.h"
#include "SheetReadBudget.h"
#include "platform/WinTypes.h"

// The timing log "excelOP": the design's drive root, which the platform's
// path mapping places in the log folder.
inline constexpr char kImportLogFolder[] = "c:\\";

// Sets `node`'s members from `values` under `names`; values beyond the names
// are ignored, and a name with no value left gets the empty text, so every
// object of a sheet has the same members.
void CreateOrderJsonNode(const CStringArray& values, json::Object& node, const CStringArray& names);

// `path` is the sheet's native path. Returns the number of order rows, 0
// when the sheet does not open or has none (an XML sheet without orders
// still writes "[]" into `json`).
// Each step is timed into the "excelOP" log in `logFolder`, as is every value
// that code page 936 cannot hold (an error, with its row and column).
int ExcelToOrderJson(CString path, CString& json, const CString& logFolder = kImportLogFolder);

// The bounds of one conversion: the read's time limit and the stop request
// it polls (the program exiting or switching accounts).
struct OrderSheetBounds {
  std::chrono::steady_clock::duration limit = sheet::ReadBudget::kDefaultLimit;
  std::function<bool()> stopRequested;
};
// Why a conversion gave no orders (kNone when it gave some).
struct OrderSheetOutcome {
  sheet::ReadFailure failure = sheet::ReadFailure::kNone;
  std::string detail;  // for the log
};
// As above, within `bounds`; `outcome` says why when it returns 0, and the
// "excelOP" log has the reason as an error line.
int ExcelToOrderJson(CString path, CString& json, const CString& logFolder, const OrderSheetBounds& bounds,
                     OrderSheetOutcome& outcome);

// The text handed to the order-import page: the JSON text in code page 936,
// Base64-encoded, then percent-encoded for a form field.
CString EncodeOrderText(const CString& utf8Json);
