#pragma once
// The work of the members of window.external, apart from the channel that
// carries their calls. Texts are code page 936 bytes. GUI thread only.

#include <optional>

#include "BridgeHost.h"
#include "platform/WinTypes.h"

class QWidget;

namespace bridge {

// The label job for the page's order ids and size text ("100*150"): tname
// is the first 8 bytes of the size text, width and height are read from
// those bytes split at "*".
ORDER_PRINT_INFO MakeOrderPrintInfo(const CString& orderIds, const CString& size);

// printMailLable: empties a queue of more than 100 jobs, appends the job
// and starts its worker. Answers the job number.
size_t QueuePrintJob(CBridgeHost& host, ORDER_PRINT_INFO job);

// openTabView: the address after the first "|", or nothing; only web
// addresses (WebAddress.h).
std::optional<CString> TabViewAddress(const CString& text);

// getImportResult: the text of "ImportReslt.tmp" in the user's own runtime
// folder (private, unlike the shared temporary folder), empty when there is
// none or when what is there is no regular file of at most
// kImportResultMaxBytes.
inline constexpr const char* kImportResultName = "ImportReslt.tmp";
inline constexpr size_t kImportResultMaxBytes = 1 << 20;
CString ImportResultPath();
CString ReadImportResult();

// importOrder: false (after the busy message) while an import runs.
bool StartImport(CBridgeHost& host, QWidget* owner);

// printToLocalService: the request for the direct-print worker, or null when
// a name does not fit its 31 bytes (nothing is started then).
PRINT_DIRECT_INFO* MakePrintDirectInfo(const CString& tname, const CString& docname, const CString& value);
bool StartPrintDirect(CBridgeHost& host, const CString& tname, const CString& docname, const CString& value);

// writePrintLog: one line in the print log second + "_" + first + ".log"
// (none when a name could leave the print-log folder) and in the program log.
bool IsPrintLogName(const CString& text);
CString PrintLogFolder();
void WritePrintLog(CBridgeHost& host, const CString& first, const CString& second, const CString& message);

}  // namespace bridge
