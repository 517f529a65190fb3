#pragma once
// Sheet to order JSON: one JSON object per order row, members in column order
// named by the column names (a column without a name, or named exactly
// "items", is left out), all of them JSON strings; the objects form one array
// in row order, written by json::Writer. The text is UTF-8 in both sheet
// modes; in provider mode every object starts with the member "5", the row
// label.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "Json.h"
#include "SheetReadBudget.h"
#include "platform/WinTypes.h"

// The timing log "excelOP": the design's drive root, which the platform's
// path mapping places in the log folder.
inline constexpr char kImportLogFolder[] = "c:\\";

// The most the order-import page takes: the encoded order text, posted as
// its form field "data", is at most 15 MiB. The embedded browser posts a
// form body of some 16 MiB at most (one of 17.5 MB never leaves it, and the
// page is left waiting). An import whose orders would give more stops as
// they are made and posts nothing.
inline constexpr std::size_t kMaxOrderTextBytes = 15u << 20;
// The most memory one import takes, whatever its file: the sheet reader's
// bounds, the order JSON and the encoded text stay under it together.
inline constexpr std::size_t kMaxImportMemoryBytes = 512u << 20;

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

// The bounds of one conversion: the time limit of the read and of the
// orders made from it, the stop request both poll (the program exiting or
// switching accounts), and the longest encoded order text.
struct OrderSheetBounds {
  std::chrono::steady_clock::duration limit = sheet::ReadBudget::kDefaultLimit;
  std::function<bool()> stopRequested;
  std::size_t maxOrderText = kMaxOrderTextBytes;
};
// What a conversion gave: why it gave no orders (kNone when it gave some),
// and the encoded order text, made as the orders were (EncodeOrderText of
// the JSON; empty when it gave none).
struct OrderSheetOutcome {
  sheet::ReadFailure failure = sheet::ReadFailure::kNone;
  std::string detail;  // for the log
  CString encoded;
};
// As above, within `bounds`; `outcome` says why when it returns 0, and the
// "excelOP" log has the reason as an error line.
int ExcelToOrderJson(CString path, CString& json, const CString& logFolder, const OrderSheetBounds& bounds,
                     OrderSheetOutcome& outcome);

// The text handed to the order-import page: the JSON text in code page 936,
// Base64-encoded, then percent-encoded for a form field.
CString EncodeOrderText(const CString& utf8Json);
