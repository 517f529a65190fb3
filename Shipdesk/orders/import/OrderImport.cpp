#include "OrderImport.h"

#include <string>

#include "OrderJson.h"
#include "platform/CodePage.h"

namespace {

CString Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// Every way out of the worker ends here: flag cleared, timer stopped.
void EndImport(CImportHost& host) {
  host.ClearImporting();
  host.SetProgressTimer(false);
}

// An import without orders: the wait window goes, then the user is told.
// The log says why, naming the limit an import went over.
void EndFailedImport(CImportHost& host, sheet::ReadFailure failure, const std::string& detail) {
  EndImport(host);
  host.CloseWaitDialog();
  std::string line = "order import ended without orders: " + std::string(sheet::ReadFailureName(failure));
  if (!detail.empty()) line += " (" + detail + ")";
  host.LogText(line);
  host.ShowImportFailed(ImportFailureMessage(failure));
}

int RunImport(CImportHost& host) {
  CString path;
  if (!host.AskSheetPath(path)) {
    EndImport(host);
    return 0;
  }
  host.SetProgressTimer(true);
  host.ShowWaitMessage(Ansi("数据解析中"));
  // The file is opened by its native path; only the log line is converted.
  host.LogText(Ansi("导入订单：") + platform::Utf8ToAnsiText(path));

  OrderSheetBounds bounds;
  bounds.stopRequested = [&host] { return host.StopRequested(); };
  OrderSheetOutcome outcome;
  {
    CString json;  // the encoded text, made with it, is what goes up
    if (ExcelToOrderJson(path, json, kImportLogFolder, bounds, outcome) == 0) {
      EndFailedImport(host, outcome.failure, outcome.detail);
      return 0;
    }
  }
  host.ShowWaitMessage(Ansi("数据上传中"));
  host.SetImportResult(outcome.encoded);
  EndImport(host);
  host.SendImportDone();
  host.SetImportResult(CString());
  host.CloseWaitDialog();
  return 0;
}

}  // namespace

CString ImportFailureMessage(sheet::ReadFailure failure) {
  using sheet::ReadFailure;
  switch (failure) {
    case ReadFailure::kNone:
    case ReadFailure::kStopped: return CString();
    case ReadFailure::kCannotOpen: return Ansi("无法打开所选文件！");
    case ReadFailure::kNotASheet: return Ansi("所选文件不是可以读取的运单表格！");
    case ReadFailure::kXlsx: return Ansi("不能读取 .xlsx 格式的表格，请另存为 Excel 97-2003 工作簿（*.xls）后再导入！");
    case ReadFailure::kNoOrderSheet: return Ansi("运单表格中没有名为“Sheet1”的工作表！");
    case ReadFailure::kPasswordProtected: return Ansi("运单表格受密码保护，无法读取！");
    case ReadFailure::kTooLarge: return Ansi("运单表格太大，无法导入！");
    case ReadFailure::kBadEncoding: return Ansi("运单表格的字符编码无法识别，无法读取！");
    case ReadFailure::kTimeLimit: return Ansi("运单表格读取超时，无法导入！");
    case ReadFailure::kNoOrders: return Ansi("运单表格中没有运单数据！");
  }
  return CString();
}

int ImportOrderThreadProc(CImportHost& host) {
  try {
    return RunImport(host);
  } catch (...) {
    // Out of memory on a huge sheet, say: the flag is cleared and the user
    // told, as for any sheet too large.
    host.LogText("order import failed: out of resources");
    host.SetImportResult(CString());
    EndFailedImport(host, sheet::ReadFailure::kTooLarge, "");
    return 0;
  }
}
