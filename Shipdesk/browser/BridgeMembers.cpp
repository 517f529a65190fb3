#include "BridgeMembers.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "Logger.h"
#include "WebAddress.h"
#include "OptionCtrl.h"
#include "platform/BoundedFile.h"
#include "platform/CodePage.h"
#include "platform/NamedMutex.h"
#include "platform/gui/MessageBox.h"

namespace bridge {
namespace {
constexpr size_t kLabelSizeBytes = 8;
constexpr int kPrintLogLevel = 4;

// The standard text-to-number reading: leading blanks skipped, stops at the
// first byte that is not part of a number, 0 when there is none.
float TextToFloat(const CString& text) { return static_cast<float>(std::atof(text.c_str())); }
}  // namespace

ORDER_PRINT_INFO MakeOrderPrintInfo(const CString& orderIds, const CString& size) {
  ORDER_PRINT_INFO job;
  job.orderIds = orderIds;
  job.tname = size.substr(0, kLabelSizeBytes);
  // Tokenizer rules: leading "*" skipped, the width runs to the next "*",
  // the height is everything after that one "*".
  const size_t start = job.tname.find_first_not_of('*');
  if (start == CString::npos) return job;
  const size_t star = job.tname.find('*', start);
  job.width = TextToFloat(job.tname.substr(start, star == CString::npos ? CString::npos : star - start));
  if (star != CString::npos) job.height = TextToFloat(job.tname.substr(star + 1));
  return job;
}

size_t QueuePrintJob(CBridgeHost& host, ORDER_PRINT_INFO job) {
  CPrintQueue& queue = host.PrintQueue();
  {
    std::lock_guard guard(g_printQueueLock);
    if (queue.size() > kPrintQueueClearAbove) queue.clear();
  }
  size_t index = 0;
  {
    std::lock_guard guard(g_printQueueLock);
    queue.push_back(std::move(job));
    index = queue.size() - 1;
  }
  host.StartPrintOrderThread(index);
  return index;
}

std::optional<CString> TabViewAddress(const CString& text) {
  const size_t bar = text.find('|');
  if (bar == CString::npos) return std::nullopt;
  CString address = text.substr(bar + 1);
  // Only web pages: a page must not open local files or other schemes in
  // the client's tab.
  if (!AcceptTabAddress(address)) return std::nullopt;
  return address;
}

CString ImportResultPath() {
  const std::string folder = platform::RuntimeFolder();
  return folder.empty() ? CString() : folder + kImportResultName;
}

CString ReadImportResult() {
  // Called on the GUI thread: whatever sits at the path answers at once.
  const CString path = ImportResultPath();
  if (path.empty()) return {};
  const std::optional<std::string> bytes = platform::ReadBoundedRegularFile(path, kImportResultMaxBytes);
  if (!bytes) return {};
  const CString& text = *bytes;
  // Read as text: line ends become "\n".
  CString lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

bool StartImport(CBridgeHost& host, QWidget* owner) {
  using namespace platform::gui;
  if (host.IsImporting()) {
    MessageBox(owner, platform::Utf8ToAnsiText("当前正在进行导入操作，请稍候再试！"), ApplicationTitle(), MB_OK);
    return false;
  }
  host.SetImporting();
  host.StartImportOrderThread();
  return true;
}

PRINT_DIRECT_INFO* MakePrintDirectInfo(const CString& tname, const CString& docname, const CString& value) {
  // A cut name could name another template or document; such a request is
  // not printed at all.
  if (tname.size() > kPrintDirectNameMax || docname.size() > kPrintDirectNameMax) return nullptr;
  auto* info = static_cast<PRINT_DIRECT_INFO*>(std::calloc(1, sizeof(PRINT_DIRECT_INFO)));
  if (!info) return nullptr;
  tname.copy(info->tname, tname.size());
  docname.copy(info->docname, docname.size());
  info->value = new (std::nothrow) char[value.size() + 1];
  if (!info->value) {
    FreePrintDirectInfo(info);
    return nullptr;
  }
  value.copy(info->value, value.size());
  info->value[value.size()] = '\0';
  return info;
}

bool StartPrintDirect(CBridgeHost& host, const CString& tname, const CString& docname, const CString& value) {
  PRINT_DIRECT_INFO* info = MakePrintDirectInfo(tname, docname, value);
  if (!info) {
    host.WriteProgramLog(1, "printToLocalService refused: tname or docname longer than 31 bytes");
    return false;
  }
  host.StartPrintDirectThread(info);
  return true;
}

bool IsPrintLogName(const CString& text) {
  // Path separators, drive colons and NUL would let a name reach outside the
  // print-log folder or cut the name short.
  return text.find_first_of(CString("\\/:\0", 4)) == CString::npos;
}

CString PrintLogFolder() {
  // In the design's form; the logger maps it to a path here.
  return COptionCtrl::GetOptionData().GetAppPath() + "printLog";
}

void WritePrintLog(CBridgeHost& host, const CString& first, const CString& second, const CString& message) {
  if (IsPrintLogName(first) && IsPrintLogName(second)) {
    CLogger log;
    log.SetDir(PrintLogFolder());
    log.SetName(second + "_" + first, 1);
    log.WriteLine(kPrintLogLevel, message);
    log.Close();
  }
  host.WriteProgramLog(kPrintLogLevel, message);
}

}  // namespace bridge
