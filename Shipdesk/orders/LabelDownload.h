#pragma once
// The label file of one print job: where it goes and how it is fetched over
// HTTP from the label service.

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

// "%8X%4X%4X%2X%2X%2X%2X%2X%2X%2X%2X.TMP" of a GUID's fields (blank-padded).
CString FormatGuidFileName(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t data4[8]);
// The same of a fresh random GUID.
CString NewLabelFileName();

// The order ids without their trailing run of "@".
CString TrimTrailingAt(const CString& orderIds);
// The order-file service is asked only with optimisation on and a single id.
bool UseOrderFileService(BOOL optimize, const CString& trimmedIds);
// The configured label address up to its first "?" (the whole when it has none).
CString LabelServiceUrl(const CString& configured);
// "jmm": lower-case hex MD5 of the order ids followed by the label key.
CString LabelDigest(const CString& orderIds);
// The label key the label service checks: LabelKey of the provisioning file.
CString LabelKey();
// A form value from page text with "%", "&", "+" and "=" percent-encoded, so
// it cannot end its field or add one; every other byte goes as it is.
CString EncodeFormValue(const CString& value);
// True when the file begins with "%PDF-".
bool IsPdfFile(const std::string& path);

// Bounds of the HTTP label download, as the order-file service's: the job
// holds the print lock meanwhile, and the next label waits behind it.
struct LabelDownloadLimits {
  std::chrono::milliseconds time{std::chrono::seconds(60)};  // the whole exchange
  std::uint64_t maxFileBytes = 16u << 20;                   // a label is some 100 KB
};

// The HTTP download of the label into `filePath` (the fields order_id, tname
// and jmm posted to the label service). False when the transfer did not run
// to its end (no server, a limit, the program's shutdown): no file is left
// at `filePath` then, not even the part that came.
bool DownloadLabelOverHttp(const CString& url, const CString& orderIds, const CString& tname, const std::string& filePath,
                           const LabelDownloadLimits& limits = {});
