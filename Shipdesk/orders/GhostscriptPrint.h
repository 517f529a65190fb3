#pragma once
// Prints a label PDF on the CUPS default printer through Ghostscript, at the
// label's size in points.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CFVGroupApp;

// 1 when Ghostscript made the label page (exit 0) and the default printer's
// job of it completed (LabelJobFollow.h); 0 otherwise. Without a default
// printer it shows "无法获取默认打印机信息！" first. Blocks for bounded
// times (up to the job's bound): call it on a worker thread. The application
// is not used (see docs/platform.md).
int PrintPdfWithGhostscript(CFVGroupApp* pApp, CString strPdfPath, float width, float height);

// The parts, for tests.

// inches × 72 written with "%.0f".
CString LabelPoints(float inches);
// An 8-inch label prints without the page offset.
bool IsEightInchLabel(float height);
// Ghostscript's arguments: the label page at the given size in points, from
// `pdfPath` into the PDF `outputPath`; other heights than 8 inches move the
// page image down by 6 points. Ghostscript ends with 0 only when it made a
// page of the file (repaired errors included).
std::vector<std::string> GhostscriptArguments(const CString& widthPoints, const CString& heightPoints, bool eightInch,
                                              const std::string& pdfPath, const std::string& outputPath);
// The program to start: a bare name (the default "gs") is looked up on PATH,
// anything else is relative to the program folder unless absolute.
std::string GhostscriptProgram(const CString& appPath, const CString& ghostScriptPath);
// The CUPS default destination's name; empty when there is none or the
// scheduler does not answer in time.
CString DefaultPrinterName();
