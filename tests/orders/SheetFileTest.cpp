// Which files the order sheet reader opens at all, and why it turns the rest
// down: only regular files (a symbolic link leads to what it names), opened
// without waiting on a pipe; the kinds of file it knows by their first bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ExcelReader.h"
#include "SheetFixtures.h"

namespace {

using sheet::ReadFailure;

struct Opened {
  int opened;
  ReadFailure failure;
};

Opened Open(const std::string& path) {
  CExcelReader reader;
  const int opened = reader.OpenExcel(path);
  return {opened, reader.GetFailure()};
}

// Nobody writes into the pipe: an open that waited for a writer, or a read
// that waited for data, would never return.
TEST(SheetFile, WhatIsNoRegularFileIsRefusedAtOnce) {
  testing_support::WorkFolder folder;
  const std::string fifo = (folder.path() / "orders.xls").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string sheet = sheettest::WriteSheet(
      folder, "real.xls", sheettest::XmlWorkbook(sheettest::XmlRows({{"a"}, {}, {"1"}})));
  // A symbolic link is followed, and what it names is checked once open.
  const auto link = [&](const char* name, const std::string& target) {
    const std::string path = (folder.path() / name).string();
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    return path;
  };
  for (const std::string& path : {fifo, folder.path().string(), std::string("/dev/null"),
                                  (folder.path() / "missing.xls").string(), link("pipe-link.xls", fifo),
                                  link("folder-link.xls", folder.path().string()),
                                  link("device-link.xls", "/dev/zero")}) {
    SCOPED_TRACE(path);
    const Opened opened = Open(path);
    EXPECT_EQ(opened.opened, 0);
    EXPECT_EQ(opened.failure, ReadFailure::kCannotOpen);
  }
  EXPECT_EQ(Open(sheet).opened, 1);  // the file itself opens
  EXPECT_EQ(Open(link("link.xls", sheet)).opened, 1);  // and through a link
}

TEST(SheetFile, KindsOfFileThatHoldNoSheetSayWhat) {
  // The start of a zip package as Excel writes an .xlsx, and as an
  // OpenDocument file starts.
  auto zip = [](const std::string& firstName) {
    std::string bytes("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10);
    bytes += std::string(16, '\0');
    bytes += static_cast<char>(firstName.size());
    bytes += std::string(3, '\0');
    return bytes + firstName + std::string(200, 'z');
  };
  const struct {
    const char* what;
    std::string bytes;
    ReadFailure failure;
  } cases[] = {
      {"an empty file", "", ReadFailure::kNotASheet},
      {"an .xlsx workbook", zip("[Content_Types].xml"), ReadFailure::kXlsx},
      {"an OpenDocument spreadsheet", zip("mimetype"), ReadFailure::kNotASheet},
      {"a PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n", ReadFailure::kNotASheet},
      {"a compound file that holds no workbook",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4000, '\x5A'), ReadFailure::kNotASheet},
  };
  testing_support::WorkFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Opened opened = Open(sheettest::WriteSheet(folder, "orders.xls", c.bytes));
    EXPECT_EQ(opened.opened, 0);
    EXPECT_EQ(opened.failure, c.failure);
  }
}

}  // namespace
