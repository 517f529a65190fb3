#!/usr/bin/env python3
"""Writes the hand-made Excel 2003 XML order sheets of this folder (the
LibreOffice ones, libreoffice*.xml, were saved by LibreOffice itself as
"MS Excel 2003 XML" from a CSV file) and, for every sheet, NAME.expected:
what python3's ElementTree reads from it under the import's rules.

  python3 tests/orders/xml_sheets/make_fixtures.py

The rules: the first Worksheet of the Workbook root, its first Table; Row
and Cell matched by local name in the spreadsheet namespace (or none) and
placed by ss:Index (a Row's ss:Span and a Cell's ss:MergeAcross cover the
places after them); a cell's value is the .text of its first child element.
NAME.expected: sheet row 1 (the names) on the first line, then one line per
sheet row from 3 to the last; values separated by tabs, with backslash, tab,
line feed and carriage return written as \\\\, \\t, \\n, \\r.
"""
import glob
import os
import re
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SS = "urn:schemas-microsoft-com:office:spreadsheet"

EXCEL_HEAD = (
    '<?xml version="1.0"?>\r\n<?mso-application progid="Excel.Sheet"?>\r\n'
    '<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"\r\n'
    ' xmlns:o="urn:schemas-microsoft-com:office:office"\r\n'
    ' xmlns:x="urn:schemas-microsoft-com:office:excel"\r\n'
    ' xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"\r\n'
    ' xmlns:html="http://www.w3.org/TR/REC-html40">\r\n'
    ' <DocumentProperties xmlns="urn:schemas-microsoft-com:office:office">\r\n'
    '  <Author>shipdesk</Author>\r\n  <Created>2024-05-01T08:00:00Z</Created>\r\n  <Version>11.9999</Version>\r\n'
    ' </DocumentProperties>\r\n'
    ' <ExcelWorkbook xmlns="urn:schemas-microsoft-com:office:excel">\r\n'
    '  <WindowHeight>9000</WindowHeight>\r\n  <ProtectStructure>False</ProtectStructure>\r\n'
    ' </ExcelWorkbook>\r\n'
    ' <Styles>\r\n  <Style ss:ID="Default" ss:Name="Normal">\r\n'
    '   <Alignment ss:Vertical="Center"/>\r\n   <Font ss:FontName="\u5b8b\u4f53" x:CharSet="134" ss:Size="12"/>\r\n'
    '  </Style>\r\n  <Style ss:ID="s21">\r\n   <NumberFormat ss:Format="@"/>\r\n  </Style>\r\n </Styles>\r\n')

WORKSHEET_OPTIONS = (
    '  <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">\r\n'
    '   <Selected/>\r\n   <ProtectObjects>False</ProtectObjects>\r\n  </WorksheetOptions>\r\n')


def excel_style():
    """As Excel 2003 saves a sheet: sheet rows 2 and 5 are empty and left out
    (the next Row carries ss:Index), empty cells left out (ss:Index), a
    merged cell, white space inside texts, a line break as &#10;."""
    return (EXCEL_HEAD +
            ' <Worksheet ss:Name="Sheet1">\r\n'
            '  <Table ss:ExpandedColumnCount="5" ss:ExpandedRowCount="7" x:FullColumns="1"\r\n'
            '   x:FullRows="1" ss:DefaultColumnWidth="54" ss:DefaultRowHeight="14.25">\r\n'
            '   <Column ss:Index="2" ss:Width="90"/>\r\n'
            '   <Row>\r\n'
            '    <Cell><Data ss:Type="String">\u8fd0\u5355\u53f7</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">\u6536\u4ef6\u4eba</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">\u7535\u8bdd</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">\u5907\u6ce8</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">\u91cd\u91cf</Data></Cell>\r\n'
            '   </Row>\r\n'
            '   <Row ss:Index="3">\r\n'
            '    <Cell ss:StyleID="s21"><Data ss:Type="String">YT0001</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">  \u674e\u56db  </Data></Cell>\r\n'
            '    <Cell><Data ss:Type="Number">13800138000</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">a   b\tc</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="Number">1.5</Data></Cell>\r\n'
            '   </Row>\r\n'
            '   <Row>\r\n'
            '    <Cell><Data ss:Type="String">YT0002</Data></Cell>\r\n'
            '    <Cell ss:Index="3"><Data ss:Type="Number">13900139000</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">\u7b2c\u4e00\u884c&#10;\u7b2c\u4e8c\u884c</Data></Cell>\r\n'
            '   </Row>\r\n'
            '   <Row ss:Index="6" ss:AutoFitHeight="0">\r\n'
            '    <Cell><Data ss:Type="String">YT0003</Data></Cell>\r\n'
            '    <Cell ss:MergeAcross="1"><Data ss:Type="String">\u738b\u4e94 &amp; &quot;\u8d75\u516d&quot;</Data></Cell>\r\n'
            '    <Cell><Data ss:Type="String">&lt;\u52a0\u6025&gt;</Data></Cell>\r\n'
            '    <Cell ss:StyleID="s21"/>\r\n'
            '   </Row>\r\n'
            '  </Table>\r\n' + WORKSHEET_OPTIONS +
            ' </Worksheet>\r\n'
            ' <Worksheet ss:Name="Sheet2">\r\n  <Table>\r\n'
            '   <Row><Cell><Data ss:Type="String">not an order</Data></Cell></Row>\r\n'
            '  </Table>\r\n </Worksheet>\r\n'
            '</Workbook>\r\n')


def prefixed():
    """Every name prefixed; an element of another namespace called Row is no
    row; formatted text in a Data element has no plain value."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<ss:Workbook xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet" '
            'xmlns:x="urn:schemas-microsoft-com:office:excel" xmlns:html="http://www.w3.org/TR/REC-html40">\n'
            ' <ss:Worksheet ss:Name="Sheet1">\n  <ss:Table>\n'
            '   <ss:Row><ss:Cell><ss:Data ss:Type="String">\u8fd0\u5355\u53f7</ss:Data></ss:Cell>'
            '<ss:Cell><ss:Data ss:Type="String">\u6536\u4ef6\u4eba</ss:Data></ss:Cell>'
            '<ss:Cell><ss:Data ss:Type="String">\u5907\u6ce8</ss:Data></ss:Cell></ss:Row>\n'
            '   <ss:Row><ss:Cell><ss:Data ss:Type="String">\u8bf4\u660e</ss:Data></ss:Cell></ss:Row>\n'
            '   <x:Row><ss:Cell><ss:Data ss:Type="String">not a row</ss:Data></ss:Cell></x:Row>\n'
            '   <ss:Row><ss:Cell><ss:Data ss:Type="String">P1</ss:Data></ss:Cell>'
            '<ss:Cell><ss:Data ss:Type="String"><![CDATA[<\u5f20\u4e09> & ]]>\u5148\u751f</ss:Data></ss:Cell>'
            '<ss:Cell><ss:Data ss:Type="String" xmlns="http://www.w3.org/TR/REC-html40"><B>\u7c97</B>\u4f53</ss:Data>'
            '</ss:Cell></ss:Row>\n'
            '   <ss:Row ss:Index="5"><ss:Cell ss:Index="2"><ss:Data ss:Type="String">'
            '\u674e<!-- a comment -->\u56db</ss:Data></ss:Cell>'
            '<ss:Cell><x:Data>first child of another name</x:Data></ss:Cell></ss:Row>\n'
            '  </ss:Table>\n </ss:Worksheet>\n</ss:Workbook>\n')


def gb2312():
    text = excel_style().replace('<?xml version="1.0"?>', '<?xml version="1.0" encoding="GB2312"?>', 1)
    return text.encode("gb2312")


def utf16():
    text = prefixed().replace('encoding="UTF-8"', 'encoding="UTF-16"', 1)
    return text.encode("utf-16")  # with its byte order mark


def read_rows(data):
    """The sheet rows of the first table, as ElementTree reads them."""
    declared = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', data)
    if declared and declared.group(1).lower() in (b"gb2312", b"gbk", b"gb18030"):
        # expat reads no multi-byte encoding but UTF-8 and UTF-16: decode first.
        text = data.decode("gbk" if declared.group(1).lower() != b"gb18030" else "gb18030")
        root = ElementTree.fromstring(re.sub(r'encoding="[^"]+"', "", text, count=1))
    else:
        root = ElementTree.fromstring(data)

    def named(element, name):
        return element.tag in (name, "{%s}%s" % (SS, name))

    def number(element, name):
        value = (element.get("{%s}%s" % (SS, name)) or "").strip()
        return int(value) if value.isdigit() else 0

    assert named(root, "Workbook")
    sheet = next(child for child in root if named(child, "Worksheet"))
    table = next(child for child in sheet if named(child, "Table"))
    rows, next_row = {}, 1
    for row in table:
        if not named(row, "Row"):
            continue
        place = max(number(row, "Index"), next_row)
        next_row = place + 1 + number(row, "Span")
        values, next_column = [], 0
        for cell in row:
            if not named(cell, "Cell"):
                continue
            index = number(cell, "Index")
            column = index - 1 if index > 0 and index - 1 > next_column else next_column
            next_column = column + 1 + number(cell, "MergeAcross")
            children = list(cell)
            values += [""] * (column - len(values))
            values.append((children[0].text or "") if children else "")
        rows[place] = values
    return rows


def escape(value):
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def expected(rows):
    lines = ["\t".join(escape(v) for v in rows.get(1, []))]
    for place in range(3, max(rows) + 1 if rows else 3):
        lines.append("\t".join(escape(v) for v in rows.get(place, [])))
    return "\n".join(lines) + "\n"


def main():
    made = {"excel-style.xml": excel_style().encode("utf-8"), "prefixed.xml": prefixed().encode("utf-8"),
            "gb2312.xml": gb2312(), "utf16.xml": utf16()}
    for name, data in made.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)
    for path in sorted(glob.glob(os.path.join(HERE, "*.xml"))):
        with open(path, "rb") as sheet:
            rows = read_rows(sheet.read())
        with open(path[:-len(".xml")] + ".expected", "w", encoding="utf-8", newline="\n") as out:
            out.write(expected(rows))


if __name__ == "__main__":
    main()
