#pragma once
// CExcelReader: the rows of one order sheet, for the order import. Two kinds
// of file arrive under the same ".xls" name, told apart by trying XML first:
//  - XML mode (1): a workbook saved as Excel 2003 XML, read with TinyXML
//    (row by row, XmlSheetRows.h); the first "Row" of the first worksheet's
//    table holds the column names, the second is skipped, every later "Row"
//    is an order. Values are the document's UTF-8 bytes.
//  - Provider mode (0): an Excel 97-2003 workbook, read by our own reader
//    (XlsWorkbook.h) under the
//    rules of the design's spreadsheet provider: only the sheet "Sheet1"; its
//    first row holds headings, so record 0 is sheet row 2; the record count
//    is the number of sheet rows below the headings; every row list starts
//    with a row label (record index + 3). Values are code page 936 texts in
//    the forms SheetCellText.h lists.
// The reader logs nothing and shows nothing; it is used by one thread.

#include <tinyxml.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "XlsWorkbook.h"
#include "XmlSheetRows.h"
#include "platform/WinTypes.h"

class CExcelReader {
 public:
  // Outside bytes are bounded: an XML sheet larger than this is not read as
  // XML; a .xls workbook with more cells than this in its sheet "Sheet1" is
  // not opened (the provider's own limit is 65,536 rows of 256 columns per sheet).
  static constexpr std::size_t kMaxXmlBytes = 64u << 20;
  static constexpr long long kMaxWorkbookCells = sheet::kMaxWorkbookCells;
  // An XML cell's column index (ss:Index) beyond this is not honoured.
  static constexpr int kMaxXmlColumns = sheet::kMaxXmlColumns;

  CExcelReader();
  ~CExcelReader();
  CExcelReader(const CExcelReader&) = delete;
  CExcelReader& operator=(const CExcelReader&) = delete;

  // `path` is the file's native path (the bytes the file system knows it
  // by). 1 when it opened in either mode, 0 otherwise.
  int OpenExcel(const CString& path);
  // 1: XML mode, 0: provider mode, -1: not open.
  int GetMode() const { return m_nMode; }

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

  // Positions (in the list last filled) of values whose text code page 936
  // cannot hold: provider mode wrote "?" for what was lost, XML mode values
  // will lose it when the import converts them.
  const std::vector<int>& GetUnconvertibleValues() const { return m_unconvertible; }

 private:
  bool LoadXml(const CString& path);
  sheet::XmlRowPosition FirstRow() const;
  void AppendRowValues(const sheet::XmlRowPosition& row, CStringArray& values);
  // XML mode: notes the values from `first` on that code page 936 cannot hold.
  void NoteUnconvertible(const CStringArray& values, size_t first);

  sheet::WorkbookGrid m_workbook;  // provider mode: what the reader read (the provider's connection)
  bool m_bSheetLoaded = false;     // LoadData found "Sheet1"
  TiXmlDocument m_xmlDoc;             // XML mode: the skeleton (XmlSheetRows.h) or the whole document
  sheet::XmlSheetRows m_xmlRows;      // the rows TinyXML parsed one by one, when it could
  sheet::XmlRowPosition m_curRow;     // no element before the first NextRow and past the last row
  bool m_bRowsStarted = false;        // NextRow has run
  int m_nMode = -1;
  std::vector<int> m_unconvertible;
};
