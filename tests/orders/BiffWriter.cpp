/*
 * Builds Excel 97-2003 workbooks in memory. Cell calls append finished records to the last sheet,
 * while texts go into one list for the whole workbook and cells hold an index into it. Bytes()
 * then puts the globals, which name each sheet's offset and carry the shared strings, in front of
 * the sheet streams, and CompoundFile lays the result out in 512-byte sectors. Since Bytes() works
 * on a copy of the sheets, more cells can be added after it. Put16 and Put32 fix the
 * low-byte-first order that records, header and sector tables rely on.
 */
#include "BiffWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"

namespace biff {

// Writes the low byte first and drops everything above 16 bits, so the value has to fit: 0x1234
// becomes 34 12.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x01020304 becomes 04 03 02 01.
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Copies the value as it lies in memory. The format wants a little-endian IEEE double, which this
// gives on a little-endian machine.
void PutDouble(std::string& out, double v) {
  char bytes[8];
  std::memcpy(bytes, &v, 8);
  out.append(bytes, 8);
}
// The length counts the data without the four bytes of type and length. It is a 16-bit field and
// nothing is split here, so longer data must be cut into CONTINUE records by the caller.
std::string Record(std::uint16_t type, const std::string& data) {
  std::string out;
  Put16(out, type);
  Put16(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}
namespace {

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kDateMode = 0x0022, kXf = 0x00E0,
                        kFont = 0x0031, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C,
                        kDimensions = 0x0200, kNumber = 0x0203, kRk = 0x027E, kLabelSst = 0x00FD, kBlank = 0x0201,
                        kFormula = 0x0006, kString = 0x0207, kMergeCells = 0x00E5;
// The most data a BIFF8 record may hold, not counting its four header bytes.
constexpr size_t kMaxRecordData = 8224;
// Cell formats: the general one, then the built-in date (14), time (21) and
// date-and-time (22) formats.
enum : std::uint16_t { kXfGeneral = 0, kXfDate = 1, kXfTime = 2, kXfDateTime = 3 };

// Writes UTF-16 code units, so a character outside the basic plane takes two of them; the lengths
// written beside such texts count units too.
void PutUtf16(std::string& out, const std::u16string& text) {
  for (char16_t c : text) Put16(out, c);
}

// Starts a substream: 0x0005 opens the workbook globals and 0x0010 a worksheet. The version 0x0600
// tells readers to expect BIFF8.
std::string Bof(std::uint16_t kind) {
  std::string data;
  Put16(data, 0x0600);
  Put16(data, kind);
  Put16(data, 0x0DBB);
  Put16(data, 0x07CC);
  Put32(data, 0);
  Put32(data, 0x0006);
  return Record(kBof, data);
}

std::string XfRecord(std::uint16_t format) {
  std::string data;
  Put16(data, 0);       // font
  Put16(data, format);  // number format
  Put16(data, 0x0001);  // locked cell
  // The zeros bring the record to the 20 bytes a BIFF8 cell format has: three 16-bit fields and
  // these 14 bytes.
  data.append(14, '\0');
  return Record(kXf, data);
}

std::string FontRecord() {
  std::string data;
  Put16(data, 200);  // height in twips
  Put16(data, 0);
  Put16(data, 0x7FFF);
  Put16(data, 400);
  Put16(data, 0);
  data += '\0';
  data += '\0';
  data += '\0';
  data += '\0';
  const std::u16string name = u"Arial";
  // The name's length is in characters, not bytes, and the flag after it says that they are
  // UTF-16.
  data += static_cast<char>(name.size());
  data += '\x01';
  PutUtf16(data, name);
  return Record(kFont, data);
}

// The shared strings, split into SST and CONTINUE records: a string's header
// never splits; its characters continue after a flag byte.
std::string SharedStrings(const std::vector<std::u16string>& strings) {
  std::vector<std::string> records(1);
  Put32(records[0], static_cast<std::uint32_t>(strings.size()));
  Put32(records[0], static_cast<std::uint32_t>(strings.size()));
  for (const std::u16string& text : strings) {
    // Three bytes are the string's header and two its first character, which must share a record.
    // With 8219 bytes used the string still starts here and fills the record to 8224; with 8220 a
    // new record is begun.
    if (records.back().size() + 3 + 2 > kMaxRecordData) records.emplace_back();
    Put16(records.back(), static_cast<std::uint32_t>(text.size()));
    records.back() += '\x01';  // UTF-16 characters
    size_t at = 0;
    while (at < text.size()) {
      // The division rounds down, so a single byte left at the end stays unused and no character
      // is cut in half.
      size_t room = (kMaxRecordData - records.back().size()) / 2;
      if (room == 0) {
        // The new record starts with the flag byte alone, and the loop then works out the room
        // again: (8224 - 1) / 2 = 4111 characters.
        records.emplace_back(1, '\x01');
        continue;
      }
      const size_t take = std::min(room, text.size() - at);
      PutUtf16(records.back(), text.substr(at, take));
      at += take;
    }
  }
  std::string out = Record(kSst, records[0]);
  for (size_t i = 1; i < records.size(); ++i) out += Record(kContinue, records[i]);
  return out;
}

}  // namespace

Workbook& Workbook::Sheet(const std::string& name) {
  m_sheets.push_back({name, {}, {}, 0, 0});
  return *this;
}

// Adds a sheet when there is none, so cells can be written without calling Sheet() first. The
// reference holds only until the next Sheet(), which may move the vector's elements.
Workbook::SheetData& Workbook::Current() {
  if (m_sheets.empty()) Sheet("Sheet1");
  return m_sheets.back();
}

// Writes the row, column and format that begin each cell record, then the part special to its
// type. Records stay in the order of the calls. The sheet's extent grows to one past the furthest
// cell: a cell at row 4, column 2 makes it at least 5 rows by 3 columns.
void Workbook::Cell(int row, int column, std::uint16_t type, std::uint16_t xf, const std::string& payload) {
  SheetData& sheet = Current();
  std::string data;
  Put16(data, static_cast<std::uint32_t>(row));
  Put16(data, static_cast<std::uint32_t>(column));
  Put16(data, xf);
  sheet.cells += Record(type, data + payload);
  sheet.rows = std::max(sheet.rows, row + 1);
  sheet.columns = std::max(sheet.columns, column + 1);
}

// Numbers, dates and times all become the same record with a plain double. Only the cell format
// `xf` tells a reader that 45413 is meant as a day.
Workbook& Workbook::NumberCell(int row, int column, std::uint16_t xf, double value) {
  std::string payload;
  PutDouble(payload, value);
  Cell(row, column, kNumber, xf, payload);
  return *this;
}

Workbook& Workbook::Number(int row, int column, double value) { return NumberCell(row, column, kXfGeneral, value); }

Workbook& Workbook::Integer(int row, int column, int value) {
  std::string payload;
  // In an RK value bit 1 marks an integer and bit 0, left clear, would mean "divided by 100"; the
  // number sits in the upper 30 bits. So 5 becomes 0x16 and -1 becomes 0xFFFFFFFE. The cast comes
  // first so that a negative number is shifted as unsigned.
  Put32(payload, (static_cast<std::uint32_t>(value) << 2) | 0x02);
  Cell(row, column, kRk, kXfGeneral, payload);
  return *this;
}

std::uint32_t Workbook::SharedString(const std::string& utf8) {
  // Each text once in the shared strings, as Excel writes them.
  std::u16string text = platform::Utf8ToUtf16(utf8);
  // The size is read before the push, so it is the index the new text will get; for a text already
  // known, emplace changes nothing and returns the old index. The map keeps its own copy, which is
  // why the text can be moved afterwards.
  const auto [at, added] = m_stringIndex.emplace(text, static_cast<std::uint32_t>(m_strings.size()));
  if (added) m_strings.push_back(std::move(text));
  return at->second;
}

// The index must come from SharedString() of this same workbook; it is written as given, without a
// check.
Workbook& Workbook::SharedText(int row, int column, std::uint32_t index) {
  std::string payload;
  Put32(payload, index);
  Cell(row, column, kLabelSst, kXfGeneral, payload);
  return *this;
}

Workbook& Workbook::Text(int row, int column, const std::string& utf8) {
  return SharedText(row, column, SharedString(utf8));
}

Workbook& Workbook::Date(int row, int column, double serial) { return NumberCell(row, column, kXfDate, serial); }

Workbook& Workbook::DateTime(int row, int column, double serial) { return NumberCell(row, column, kXfDateTime, serial); }

Workbook& Workbook::Time(int row, int column, double fraction) { return NumberCell(row, column, kXfTime, fraction); }

Workbook& Workbook::Blank(int row, int column) {
  Cell(row, column, kBlank, kXfGeneral, {});
  return *this;
}

Workbook& Workbook::Formula(int row, int column, double value) {
  std::string payload;
  PutDouble(payload, value);
  Put16(payload, 0);  // flags
  Put32(payload, 0);  // chn
  // The expression "=value" as a number token.
  Put16(payload, 9);
  // The 9 before it is the length of the expression: this token byte and the eight bytes of the
  // number.
  payload += '\x1F';  // ptgNum
  PutDouble(payload, value);
  Cell(row, column, kFormula, kXfGeneral, payload);
  return *this;
}

// Writes the formula cell first and its text straight after it, as readers take the STRING record
// that follows a formula for its result. No other cell may come between the two.
Workbook& Workbook::FormulaText(int row, int column, const std::string& utf8, Continued style, size_t piece) {
  std::string payload;
  // A text result: type 0, then 0xFFFF in the last two bytes.
  payload.append("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
  Put16(payload, 0);  // flags
  Put32(payload, 0);  // chn
  // The expression: a reference to a deleted cell; the cached result is
  // what a reader takes.
  Put16(payload, 5);
  payload += '\x2A';  // ptgRefErr
  Put32(payload, 0);
  Cell(row, column, kFormula, kXfGeneral, payload);

  const std::u16string text = platform::Utf8ToUtf16(utf8);
  // One character above U+00FF makes the whole text two bytes a character: "é" alone stays
  // compressed, but beside a Chinese character it is written wide too.
  const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
  std::string characters;
  for (char16_t c : text) {
    if (wide) {
      Put16(characters, c);
    } else {
      characters += static_cast<char>(c);
    }
  }
  const size_t unit = wide ? 2 : 1;
  std::string data;
  // The length is that of the whole text, even when only its beginning fits into this record.
  Put16(data, static_cast<std::uint32_t>(text.size()));
  data += wide ? '\x01' : '\x00';
  // Rounds the room down to whole characters after the three header bytes. With a `piece` of 10, a
  // wide text gets 7 / 2 * 2 = 6 bytes, or three characters, and a compressed one 7. `piece` must
  // be larger than those three bytes, since the subtraction is unsigned.
  size_t at = std::min(characters.size(), (piece - data.size()) / unit * unit);
  SheetData& sheet = Current();
  sheet.cells += Record(kString, data + characters.substr(0, at));
  while (at < characters.size()) {
    std::string more;
    if (style == Continued::kWithOptionByte) more += wide ? '\x01' : '\x00';
    // The option byte, when there is one, counts towards `piece`. At least one whole character
    // must fit beside it, or `take` would be 0 and the loop would not move on.
    const size_t take = std::min(characters.size() - at, (piece - more.size()) / unit * unit);
    sheet.cells += Record(kContinue, more + characters.substr(at, take));
    at += take;
  }
  return *this;
}

// Both ends of a range are part of it. Each range takes eight bytes, and Bytes() finds the number
// of ranges by dividing by that.
Workbook& Workbook::Merge(int firstRow, int lastRow, int firstColumn, int lastColumn) {
  SheetData& sheet = Current();
  Put16(sheet.merges, static_cast<std::uint32_t>(firstRow));
  Put16(sheet.merges, static_cast<std::uint32_t>(lastRow));
  Put16(sheet.merges, static_cast<std::uint32_t>(firstColumn));
  Put16(sheet.merges, static_cast<std::uint32_t>(lastColumn));
  return *this;
}

std::string Workbook::Bytes() const {
  // A copy, so that a workbook without sheets can be given an empty one here while the object
  // itself stays unchanged.
  std::vector<SheetData> sheets = m_sheets;
  if (sheets.empty()) sheets.push_back({"Sheet1", {}, {}, 0, 0});

  std::vector<std::string> streams;
  for (const SheetData& sheet : sheets) {
    std::string dimensions;
    Put32(dimensions, 0);
    // The extent is given as first row and one past the last, then the same for columns; rows take
    // 32 bits and columns 16.
    Put32(dimensions, static_cast<std::uint32_t>(sheet.rows));
    Put16(dimensions, 0);
    Put16(dimensions, static_cast<std::uint32_t>(sheet.columns));
    Put16(dimensions, 0);
    std::string stream = Bof(0x0010) + Record(kDimensions, dimensions) + sheet.cells;
    if (!sheet.merges.empty()) {
      std::string data;
      Put16(data, static_cast<std::uint32_t>(sheet.merges.size() / 8));
      stream += Record(kMergeCells, data + sheet.merges);
    }
    streams.push_back(stream + Record(kEof, {}));
  }

  // Called twice: once with zero offsets to measure the globals, then with the real ones. This
  // works because an offset takes four bytes whatever its value, so both results have the same
  // length.
  auto globals = [&](const std::vector<std::uint32_t>& offsets) {
    std::string codePage, dateMode;
    Put16(codePage, 1200);
    Put16(dateMode, 0);
    std::string out = Bof(0x0005) + Record(kCodePage, codePage) + Record(kDateMode, dateMode);
    for (int i = 0; i < 5; ++i) out += FontRecord();
    // The cell formats the cells name, by position.
    for (std::uint16_t format : {0, 14, 21, 22}) out += XfRecord(format);
    for (size_t i = 0; i < sheets.size(); ++i) {
      std::string data;
      Put32(data, offsets[i]);
      data += '\0';
      data += '\0';
      const std::u16string name = platform::Utf8ToUtf16(sheets[i].name);
      // The length is a single byte, so a sheet name has to stay below 256 UTF-16 units.
      data += static_cast<char>(name.size());
      data += '\x01';
      PutUtf16(data, name);
      out += Record(kBoundSheet, data);
    }
    return out + SharedStrings(m_strings) + Record(kEof, {});
  };
  std::vector<std::uint32_t> offsets(sheets.size(), 0);
  const size_t globalsSize = globals(offsets).size();
  size_t at = globalsSize;
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Offsets count from the start of the workbook stream. With globals of 1000 bytes and a first
    // sheet of 300, the sheets start at 1000 and 1300.
    offsets[i] = static_cast<std::uint32_t>(at);
    at += streams[i].size();
  }
  std::string workbook = globals(offsets);
  for (const std::string& stream : streams) workbook += stream;
  return CompoundFile(workbook);
}

// "Workbook" is the stream name under which readers look for BIFF8 data.
std::string CompoundFile(const std::string& workbookStream) { return CompoundFile({{u"Workbook", workbookStream}}); }

// Works out the number of sectors of each kind first, because the header and the tables name
// sectors that are written later. Sector 0 is the one right after the 512-byte header.
std::string CompoundFile(const std::vector<std::pair<std::u16string, std::string>>& namedStreams) {
  constexpr size_t kSector = 512;
  constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kDifatSector = 0xFFFFFFFC,
                          kNoStream = 0xFFFFFFFF;
  std::vector<std::string> streams;
  size_t streamSectors = 0;
  for (const auto& named : namedStreams) {
    // The padded length also goes into the directory, so a stream of 100 bytes reads back as 4096,
    // with zeros at its end.
    std::string stream = named.second;
    // Streams below 4096 bytes would live in the mini stream.
    if (stream.size() < 4096) stream.resize(4096, '\0');
    streamSectors += (stream.size() + kSector - 1) / kSector;
    streams.push_back(std::move(stream));
  }
  const size_t directorySectors = (1 + streams.size() + 3) / 4;  // four entries a sector
  // The header lists 109 FAT sectors; the rest are listed in DIFAT sectors
  // of 127 entries and a link each.
  size_t fatSectors = 1, difatSectors = 0;
  // The FAT needs entries for its own sectors and the DIFAT's as well, so its size is found by
  // trying. For 200 stream sectors and one directory sector, one FAT sector offers 128 entries and
  // is too small; two offer 256 for the 203 needed.
  for (;; ++fatSectors) {
    // Rounds up: 110 to 236 FAT sectors need one DIFAT sector, and 237 need two.
    difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
    if (fatSectors * 128 >= fatSectors + difatSectors + streamSectors + directorySectors) break;
  }
  // Sectors: the FAT, the DIFAT, the streams one after the other, the directory.
  const std::uint32_t firstDifat = static_cast<std::uint32_t>(fatSectors);
  const std::uint32_t directory = static_cast<std::uint32_t>(fatSectors + difatSectors + streamSectors);

  std::string header;
  header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(16, '\0');
  Put16(header, 0x003E);
  Put16(header, 0x0003);
  Put16(header, 0xFFFE);
  // Sector sizes are given as powers of two: 2^9 is the 512 of kSector, and the 6 after it stands
  // for mini sectors of 64 bytes.
  Put16(header, 9);
  Put16(header, 6);
  header.append(6, '\0');
  Put32(header, 0);
  Put32(header, static_cast<std::uint32_t>(fatSectors));
  Put32(header, directory);
  Put32(header, 0);
  // The size below which a stream belongs in the mini stream. It must agree with the padding
  // above; the mini FAT that follows is therefore empty.
  Put32(header, 4096);
  Put32(header, kEnd);
  Put32(header, 0);
  Put32(header, difatSectors ? firstDifat : kEnd);
  Put32(header, static_cast<std::uint32_t>(difatSectors));
  // The FAT lies in sectors 0 onwards, so entry i is simply i. These 436 bytes bring the header to
  // exactly 512.
  for (size_t i = 0; i < 109; ++i) Put32(header, i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
  std::string difat;
  for (size_t d = 0; d < difatSectors; ++d) {
    for (size_t j = 0; j < 127; ++j) {
      // Goes on where the header's list ends: the first DIFAT sector covers FAT sectors 109 to
      // 235, the second starts at 236.
      const size_t id = 109 + d * 127 + j;
      Put32(difat, id < fatSectors ? static_cast<std::uint32_t>(id) : kFree);
    }
    Put32(difat, d + 1 < difatSectors ? static_cast<std::uint32_t>(firstDifat + d + 1) : kEnd);
  }

  // Entry n describes sector n, so the entries must be added in the order in which the sectors are
  // written at the end.
  std::string fat;
  for (size_t i = 0; i < fatSectors; ++i) Put32(fat, kFatSector);
  for (size_t i = 0; i < difatSectors; ++i) Put32(fat, kDifatSector);
  std::vector<std::uint32_t> starts;
  std::uint32_t next = static_cast<std::uint32_t>(fatSectors + difatSectors);
  for (const std::string& stream : streams) {
    const size_t sectors = (stream.size() + kSector - 1) / kSector;
    starts.push_back(next);
    // Each entry names the stream's next sector and the last one holds the end mark: eight sectors
    // from sector 1 give 2 to 8, then kEnd.
    for (size_t i = 0; i < sectors; ++i) Put32(fat, i + 1 < sectors ? static_cast<std::uint32_t>(next + i + 1) : kEnd);
    next += static_cast<std::uint32_t>(sectors);
  }
  for (size_t i = 0; i < directorySectors; ++i) {
    Put32(fat, i + 1 < directorySectors ? static_cast<std::uint32_t>(directory + i + 1) : kEnd);
  }
  while (fat.size() < fatSectors * kSector) Put32(fat, kFree);

  // Makes one directory entry of 128 bytes, four to a sector. The name's area is 64 bytes
  // including a closing zero, so a name may have at most 31 UTF-16 units.
  auto entry = [&](const std::u16string& name, std::uint8_t type, std::uint32_t right, std::uint32_t child,
                   std::uint32_t start, std::uint32_t size) {
    std::string out;
    PutUtf16(out, name);
    out.resize(64, '\0');
    // The length is in bytes and counts the closing zero, so "Workbook" gives 18. An unused entry
    // has 0.
    Put16(out, name.empty() ? 0 : static_cast<std::uint32_t>((name.size() + 1) * 2));
    out += static_cast<char>(type);
    out += static_cast<char>(name.empty() ? 0 : 1);  // black
    Put32(out, kNoStream);
    Put32(out, right);
    Put32(out, child);
    // Start sector and size sit at offsets 116 and 120.
    out.resize(116, '\0');
    Put32(out, start);
    Put32(out, size);
    Put32(out, 0);
    return out;
  };
  // The root's children hang one after the other as right siblings.
  std::string dir = entry(u"Root Entry", 5, kNoStream, 1, kEnd, 0);
  for (size_t i = 0; i < streams.size(); ++i) {
    // The root is entry 0, so stream i is entry i + 1 and its right sibling i + 2. With two
    // streams, entry 1 points to 2 and entry 2 to none.
    const std::uint32_t right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kNoStream;
    dir += entry(namedStreams[i].first, 2, right, kNoStream, starts[i], static_cast<std::uint32_t>(streams[i].size()));
  }
  while (dir.size() % kSector) dir += entry(u"", 0, kNoStream, kNoStream, 0, 0);
  // The order must match the sector numbers given out above: FAT, DIFAT, streams, directory.
  std::string out = header + fat + difat;
  for (std::string& stream : streams) {
    // Fills up the last sector so that the next stream begins on a sector boundary. The directory
    // already holds the length from before: a stream of 4100 bytes takes 4608 here but is still
    // listed as 4100.
    stream.resize((stream.size() + kSector - 1) / kSector * kSector, '\0');
    out += stream;
  }
  return out + dir;
}

}  // namespace biff
