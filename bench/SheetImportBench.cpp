// An order sheet of 10,000 rows x 20 columns, file to the encoded order text
// the import hands over (ExcelToOrderJson, EncodeOrderText), in both sheet
// kinds. bench/sheet_peer.py reads the same files with xlrd (.xls) and
// ElementTree (XML); LibreOffice converts the .xls to CSV.
//
//   sheet_import_bench make FOLDER   writes FOLDER/orders.xls and FOLDER/orders.xml,
//                                    FOLDER/orders-dates.xls (two of the 20 columns dates)
//                                    and FOLDER/cells-1m.xls (50,000 x 20 cells)
//   sheet_import_bench FILE [OUT]    imports FILE (and writes the encoded text to OUT)
//   sheet_import_bench read FILE     reads every cell of the .xls FILE, as xlrd does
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

// Every cell of every record, in the client's code page, as the import reads them.
int ReadCells(const std::string& path) {
  CExcelReader reader;
  if (!reader.OpenExcel(path) || reader.GetMode() != 0 || !reader.LoadData()) return 0;
  const int records = reader.GetRowCount();
  std::size_t cells = 0;
  for (int k = 0; k < records; ++k) {
    CStringArray values;
    reader.ReadExcelRowValue(k, values);
    cells += values.size() - 1;
  }
  std::printf("%zu cells\n", cells);
  return records;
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
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: sheet_import_bench make FOLDER | sheet_import_bench FILE [OUT]\n");
    return 2;
  }
  CString json;
  const int rows = ExcelToOrderJson(argv[1], json, "/nonexistent-log-folder/");
  const CString encoded = EncodeOrderText(json);
  std::printf("%d rows, %zu bytes encoded\n", rows, encoded.size());
  if (argc == 3) std::ofstream(argv[2], std::ios::binary) << encoded;
  return rows == kRows || rows == kMillionCellRows ? 0 : 1;
}
