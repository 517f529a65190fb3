# The peers of sheet_import_bench: python3-xlrd reading every cell of the
# .xls ("xlrd-dates": and turning the date cells into dates, as the import
# does), or python3's ElementTree parsing the XML sheet (and walking its cells;
# "iterparse": as a stream).
import sys
import xml.etree.ElementTree as ElementTree

kind, path = sys.argv[1], sys.argv[2]
if kind == "xlrd":
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_name("Sheet1")
    cells = sum(len(sheet.row_values(row)) for row in range(sheet.nrows))
elif kind == "xlrd-dates":
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_name("Sheet1")
    cells = 0
    for row in range(sheet.nrows):
        for cell in sheet.row(row):
            if cell.ctype == xlrd.XL_CELL_DATE:
                xlrd.xldate_as_tuple(cell.value, book.datemode)
            cells += 1
elif kind == "iterparse":
    # As a stream: each row dropped once read.
    names = "{urn:schemas-microsoft-com:office:spreadsheet}"
    cells = 0
    for _, element in ElementTree.iterparse(path):
        if element.tag == names + "Data":
            cells += 1
        elif element.tag == names + "Row":
            element.clear()
else:
    cells = sum(1 for _ in ElementTree.parse(path).getroot().iter("{urn:schemas-microsoft-com:office:spreadsheet}Data"))
print(cells, "cells")
