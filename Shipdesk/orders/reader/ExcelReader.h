#pragma once
// CExcelReader: the rows of one order sheet, for the order import. Two kinds
// of file arrive under the same ".xls" name, told apart by trying XML first:
//  - XML mode (1): a workbook saved as Excel 2003 XML, read as a stream
//    (XmlSheetRows.h) from the first worksheet's first table, whatever the
//    sheet's name: sheet row 1 holds the column names, row 2 is skipped,
//    every row from 3 on is an order. Rows are placed by their sheet row
//    (ss:Index), so a row Excel leaves out is an order with empty values,
//    as the provider gives an empty row. Values are UTF-8.
//  - Provider mode (0): an Excel 97-2003 workbook, read by our own reader
//    (XlsWorkbook.h) under the
//    rules of the design's spreadsheet provider: only the sheet "Sheet1"; its
//    first row holds headings, so record 0 is sheet row 2; the record count
//    is the number of sheet rows below the headings; every row list starts
//    with a row label (record index + 3). Values are code page 936 texts in
//    the forms SheetCellText.h lists.
// Only regular files are read: the file is opened without blocking and
// checked once open, so a pipe, device or folder is refused at once; a
// symbolic link is followed to the file it names.
// Every read obeys a time limit and a stop request (SetBounds). When a file
// yields no sheet, GetFailure says why.
// The reader logs nothing and shows nothing; it is used by one thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SheetReadBudget.h"
#include "XlsWorkbook.h"
#include "XmlSheetRows.h"
#include "platform/WinTypes.h"

class CExcelReader {
 public:
  // Outside bytes are bounded: a .xls workbook with more cells than this in
  // all its sheets is not opened (the provider's own limit is 65,536 rows of
  // 256 columns per sheet); an XML sheet is read as a stream within the row
  // and column bounds of XmlSheetRows.h, whatever its size.
  static constexpr long long kMaxWorkbookCells = sheet::kMaxWorkbookCells;
  static constexpr int kMaxXmlColumns = sheet::kMaxXmlColumns;

  CExcelReader();
  ~CExcelReader();
  CExcelReader(const CExcelReader&) = delete;
  CExcelReader& operator=(const CExcelReader&) = delete;

  // The whole read's time limit, counted from this call, and what is asked
  // between its steps to stop it early. Before OpenExcel; by default 60 s
  // and no stop.
  void SetBounds(std::chrono::steady_clock::duration limit, std::function<bool()> stopRequested);

  // `path` is the file's native path (the bytes the file system knows it
  // by). 1 when it opened in either mode, 0 otherwise.
  int OpenExcel(const CString& path);
  // 1: XML mode, 0: provider mode, -1: not open.
  int GetMode() const { return m_nMode; }

  // Why the file yields no sheet (kNone while it may), and the details for
  // the log. XML mode finds some faults only as it reads on: ask again
  // after the last row.
  sheet::ReadFailure GetFailure() const { return m_failure; }
  const std::string& GetFailureDetail() const { return m_failureDetail; }

  // Whether the read may go on: false once it is over its time limit or
  // asked to stop (GetFailure says which). Asked while the orders are made
  // from a sheet already read.
  bool WithinBounds();

  // Provider mode.
  int LoadData();  // 1 when the workbook has a sheet "Sheet1", else 0
  int GetRowCount();  // records of "Sheet1"; 0 in XML mode
  int GetFieldCount();
  void ReadExcelRowValue(int nIndex, CStringArray& values);
  // The UTF-8 text of record nIndex's cell in `column` (0-based; the row
  // label is no column) as the workbook holds it: the value ReadExcelRowValue
  // gives before its conversion to code page 936. Empty outside the sheet.
  std::string_view GetRecordCell(int nIndex, int column) const;

  // XML mode.
  void GetFieldName(CStringArray& names);
  int NextRow();
  void GetCurRowValue(CStringArray& values);
  // The sheet row (1-based) of the current data row; 0 before the first.
  std::size_t GetCurSheetRow() const { return m_curSheetRow; }
  // The size of the file opened, in bytes.
  std::size_t GetFileSize() const { return m_fileSize; }

  // Positions (in the list last filled) of values whose text code page 936
  // cannot hold: provider mode wrote "?" for what was lost, XML mode values
  // will lose it when the import converts them.
  const std::vector<int>& GetUnconvertibleValues() const { return m_unconvertible; }

 private:
  bool Refuse(sheet::ReadFailure failure, std::string detail);
  bool OpenXml();
  // XML mode: the next Row of the table into m_ahead, unless one waits there.
  bool ReadAhead();
  void NoteXmlFailure();
  // XML mode: notes the values from `first` on that code page 936 cannot hold.
  void NoteUnconvertible(const CStringArray& values, size_t first);

  sheet::WorkbookGrid m_workbook;  // provider mode: what the reader read (the provider's connection)
  bool m_bSheetLoaded = false;     // LoadData found "Sheet1"
  sheet::ReadBudget m_budget;
  int m_fd = -1;  // the file, open while it is read
  std::size_t m_fileSize = 0;
  // XML mode.
  std::unique_ptr<sheet::FileByteSource> m_xmlSource;
  std::unique_ptr<sheet::XmlSheetReader> m_xml;
  CStringArray m_names;          // sheet row 1
  sheet::XmlSheetRow m_ahead;    // the next Row read, not yet reached
  bool m_bAhead = false;
  bool m_bRowsEnded = false;     // no Row after m_ahead
  sheet::XmlSheetRow m_curRow;   // the current data row, when the sheet has it
  bool m_bCurRowRead = false;    // false: an empty row, or none
  std::size_t m_curSheetRow = 0;
  bool m_bPastLastRow = false;
  int m_nMode = -1;
  sheet::ReadFailure m_failure = sheet::ReadFailure::kNone;
  std::string m_failureDetail;
  std::vector<int> m_unconvertible;
};
