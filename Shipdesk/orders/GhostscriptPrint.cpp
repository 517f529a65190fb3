#include "GhostscriptPrint.h"

#include <cups/cups.h>

#include <cstdio>

#include "AppLogger.h"
#include "CupsSession.h"
#include "LabelJobFollow.h"
#include "OptionCtrl.h"
#include "WorkerMessage.h"
#include "platform/CodePage.h"
#include "platform/ProgramRun.h"
#include "platform/WindowsPath.h"

namespace {

// A label is one page: Ghostscript needs well under a second for it.
constexpr int kGhostscriptTimeoutMs = 60000;

// The label page 6 points lower, as "<</PageOffset [0 6]>> setpagedevice"
// moves it on a printer, whose raster rows count downwards. The PDF page's y
// axis points up, so the same move there is [0 -6].
constexpr char kLabelMovedDown[] = "<</PageOffset [0 -6]>> setpagedevice";
// A file Ghostscript cannot read at all gives no page, and pdfwrite would
// still write a blank one: after the file, no page yet is an error (the
// undefined name), so Ghostscript ends with a non-zero code.
constexpr char kFailWithoutPage[] = "currentpagedevice /PageCount get 0 eq { NoLabelPage } if";

// A path Ghostscript reads as a file, never as an option.
std::string AsFileArgument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// In -sOutputFile a "%" starts a page-number format; a literal one is doubled.
std::string OutputFileArgument(const std::string& path) {
  std::string escaped;
  for (const char c : AsFileArgument(path)) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CString LabelPoints(float inches) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(inches) * 72.0);
  return text;
}

bool IsEightInchLabel(float height) {
  const double offset = static_cast<double>(height) - 8.0;
  return offset > -0.00001 && offset < 0.00001;
}

std::vector<std::string> GhostscriptArguments(const CString& widthPoints, const CString& heightPoints, bool eightInch,
                                              const std::string& pdfPath, const std::string& outputPath) {
  // The PDF comes from a server: -dSAFER keeps its PostScript away from files.
  // Errors Ghostscript can repair or skip do not stop the label.
  std::vector<std::string> args = {"-dSAFER",
                                   "-dFIXEDMEDIA",
                                   "-dDEVICEWIDTHPOINTS=" + widthPoints,
                                   "-dDEVICEHEIGHTPOINTS=" + heightPoints,
                                   "-dNoCancel",
                                   "-dNOPAUSE",
                                   "-dBATCH",
                                   "-q",
                                   "-sDEVICE=pdfwrite",
                                   "-sOutputFile=" + OutputFileArgument(outputPath)};
  if (!eightInch) args.insert(args.end(), {"-c", kLabelMovedDown, "-f"});
  args.push_back(AsFileArgument(pdfPath));
  args.insert(args.end(), {"-c", kFailWithoutPage});
  return args;
}

std::string GhostscriptProgram(const CString& appPath, const CString& ghostScriptPath) {
  const std::string path = platform::NativePath(ghostScriptPath);
  if (path.find('/') == std::string::npos || path[0] == '/') return path;
  return platform::NativePath(appPath + ghostScriptPath);
}

CString DefaultPrinterName() { return CCupsSession().DefaultPrinter(); }

int PrintPdfWithGhostscript([[maybe_unused]] CFVGroupApp* pApp, CString strPdfPath, float width, float height) {
  const COptionData& options = COptionCtrl::GetOptionData();
  const std::string program = GhostscriptProgram(options.GetAppPath(), options.GetGhostScriptPath());

  CCupsSession scheduler;
  const CString printer = scheduler.DefaultPrinter();
  if (printer.empty()) {
    ShowWorkerMessage(platform::Utf8ToAnsiText("无法获取默认打印机信息！"));
    return 0;
  }

  const CString widthPoints = LabelPoints(width);
  const CString heightPoints = LabelPoints(height);
  const std::string pdfPath = platform::NativePath(strPdfPath);
  // Ghostscript renders the label page next to the label, in the user's
  // private folder; the printer's queue gets that page.
  const std::string pagePath = pdfPath + ".page.pdf";
  const int exitCode = platform::RunProgram(
      program, GhostscriptArguments(widthPoints, heightPoints, IsEightInchLabel(height), pdfPath, pagePath),
      kGhostscriptTimeoutMs);
  const int job = exitCode == 0 ? scheduler.Submit(printer, pagePath, FileNameOf(pdfPath), widthPoints, heightPoints) : 0;
  // The queue has a copy of its own.
  std::remove(pagePath.c_str());
  if (exitCode != 0) {
    LogErrorText(("Ghostscript (" + program + ") ended with " + std::to_string(exitCode) + " for " + pdfPath).c_str());
    return 0;
  }
  if (job <= 0) {
    LogErrorText(("printer " + printer + " refused the label: " + cupsLastErrorString()).c_str());
    return 0;
  }
  return FollowLabelJob(scheduler, printer, job) ? 1 : 0;
}
