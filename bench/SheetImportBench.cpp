// An order sheet of 10,000 rows x 20 columns, file to the encoded order text
// the import hands over (ExcelToOrderJson, which makes it with the JSON), in
// both sheet kinds, and an XML sheet of 1,000 rows x 4,096 columns; every
// row of an XML sheet over 1 GiB, read as a stream. bench/sheet_peer.py
// reads the same files with xlrd (.xls) and ElementTree (XML); LibreOffice
// converts the .xls to CSV. The bound on the encoded text is lifted: the
// wide sheet's orders are more than the order-import page takes, and the
// bench times the whole conversion.
//
//   sheet_import_bench make FOLDER   writes FOLDER/orders.xls, orders.xml, orders-wide.xml,
//                                    orders-dates.xls (two of the 20 columns dates)
//                                    and cells-1m.xls (50,000 x 20 cells)
//   sheet_import_bench make-gib FILE writes an XML sheet of over 1 GiB, as Excel writes it
//   sheet_import_bench FILE [OUT]    imports FILE (and writes the encoded text to OUT)
//   sheet_import_bench read FILE     reads every cell of FILE (.xls: as xlrd does; XML: every row)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "BiffWriter.h"
#include "ExcelReader.h"
#include "OrderJson.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;
constexpr int kMillionCellRows = 50000;
constexpr int kWideRows = 1000;
constexpr int kWideColumns = 4096;

std::string Value(int row, int column) { return "值" + std::to_string(row) + "-" + std::to_string(column); }

void Make(const std::string& folder) {
  biff::Workbook book;
  book.Sheet("Sheet1").Text(0, 0, "订单");
  std::string xml =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet ss:Name=\"Sheet1\"><Table>\n";
  auto xmlRow = [&](auto cellText) {
    xml += "<Row>";
    for (int c = 0; c < kColumns; ++c) xml += "<Cell><Data ss:Type=\"String\">" + cellText(c) + "</Data></Cell>";
    xml += "</Row>\n";
  };
  xmlRow([](int c) { return "列" + std::to_string(c); });
  xml += "<Row><Cell><Data ss:Type=\"String\">说明</Data></Cell></Row>\n";
  for (int c = 0; c < kColumns; ++c) book.Text(3, c, "列" + std::to_string(c));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (c % 2) {
        book.Number(r + 5, c, r * 0.5 + c);
      } else {
        book.Text(r + 5, c, Value(r, c));
      }
    }
    xmlRow([r](int c) { return Value(r, c); });
  }
  xml += "</Table></Worksheet></Workbook>\n";
  std::ofstream(folder + "/orders.xls", std::ios::binary) << book.Bytes();
  std::ofstream(folder + "/orders.xml", std::ios::binary) << xml;

  std::ofstream wide(folder + "/orders-wide.xml", std::ios::binary);
  wide << "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
          "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet ss:Name=\"Sheet1\"><Table>\n";
  auto wideRow = [&](auto cellText) {
    std::string row = "<Row>";
    for (int c = 0; c < kWideColumns; ++c) row += "<Cell><Data ss:Type=\"String\">" + cellText(c) + "</Data></Cell>";
    wide << row << "</Row>\n";
  };
  wideRow([](int c) { return "列" + std::to_string(c); });
  wide << "<Row><Cell><Data ss:Type=\"String\">说明</Data></Cell></Row>\n";
  for (int r = 0; r < kWideRows; ++r) wideRow([r](int c) { return Value(r, c); });
  wide << "</Table></Worksheet></Workbook>\n";
}

// Over 1 GiB as Excel writes a sheet (indented, a cell a line, styles):
// 65,534 orders of 60 columns, within the row and cell bounds.
void MakeGib(const std::string& path) {
  constexpr int kGibRows = 65534;
  constexpr int kGibColumns = 60;
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
         " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n <Worksheet ss:Name=\"Sheet1\">\r\n  <Table>\r\n";
  auto row = [&](auto cellText) {
    std::string text = "   <Row ss:AutoFitHeight=\"0\">\r\n";
    for (int c = 0; c < kGibColumns; ++c) {
      text += "    <Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + cellText(c) + "</Data></Cell>\r\n";
    }
    out << text << "   </Row>\r\n";
  };
  row([](int c) { return "列" + std::to_string(c); });
  out << "   <Row><Cell><Data ss:Type=\"String\">说明</Data></Cell></Row>\r\n";
  for (int r = 0; r < kGibRows; ++r) {
    row([r](int c) { return "收件人地址" + Value(r, c) + std::string(200, c % 2 ? ' ' : '.'); });
  }
  out << "  </Table>\r\n </Worksheet>\r\n</Workbook>\r\n";
}

// Texts, numbers, a date column and a date-and-time column (serials from
// 2024 to 2200).
void MakeXls(const std::string& path, int rows) {
  biff::Workbook book;
  book.Sheet("Sheet1").Text(0, 0, "订单");
  for (int c = 0; c < kColumns; ++c) book.Text(3, c, "列" + std::to_string(c));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      if (c == 3) {
        book.Date(r + 5, c, 45413 + r % 64000);
      } else if (c == 7) {
        book.DateTime(r + 5, c, 45413 + (r * 7) % 64000 + (r % 86400) / 86400.0);
      } else if (c % 2) {
        book.Number(r + 5, c, r * 0.5 + c);
      } else {
        book.Text(r + 5, c, Value(r, c));
      }
    }
  }
  std::ofstream(path, std::ios::binary) << book.Bytes();
}

// Every cell of every record (.xls, in the client's code page) or row (XML),
// as the import reads them; the number of rows.
int ReadCells(const std::string& path) {
  CExcelReader reader;
  reader.SetBounds(std::chrono::hours(1), {});
  if (!reader.OpenExcel(path)) return 0;
  std::size_t cells = 0;
  int rows = 0;
  if (reader.GetMode() == 1) {
    CStringArray values;
    reader.GetFieldName(values);
    for (; reader.NextRow(); ++rows) {
      values.clear();
      reader.GetCurRowValue(values);
      cells += values.size();
    }
    if (reader.GetFailure() != sheet::ReadFailure::kNone) return 0;
  } else {
    if (!reader.LoadData()) return 0;
    rows = reader.GetRowCount();
    for (int k = 0; k < rows; ++k) {
      CStringArray values;
      reader.ReadExcelRowValue(k, values);
      cells += values.size() - 1;
    }
  }
  std::printf("%zu cells\n", cells);
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "make") {
    Make(argv[2]);
    MakeXls(std::string(argv[2]) + "/orders-dates.xls", kRows);
    MakeXls(std::string(argv[2]) + "/cells-1m.xls", kMillionCellRows);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "read") return ReadCells(argv[2]) > 0 ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "make-gib") {
    MakeGib(argv[2]);
    return 0;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: sheet_import_bench make FOLDER | make-gib FILE | read FILE | FILE [OUT]\n");
    return 2;
  }
  CString json;
  OrderSheetBounds bounds;
  bounds.maxOrderText = SIZE_MAX;
  OrderSheetOutcome outcome;
  const int rows = ExcelToOrderJson(argv[1], json, "/nonexistent-log-folder/", bounds, outcome);
  std::printf("%d rows, %zu bytes encoded\n", rows, outcome.encoded.size());
  if (argc == 3) std::ofstream(argv[2], std::ios::binary) << outcome.encoded;
  return rows == kRows || rows == kMillionCellRows || rows == kWideRows ? 0 : 1;
}
