/*
 * Reads the order sheet of a BIFF5 or BIFF8 workbook stream into a grid of texts. The globals come
 * first, because the cells depend on what they give: the sheet list, the shared strings, the date
 * formats and the code page. The chosen sheet is then walked twice, once to size the grid and once
 * to fill it. Each text lies in the grid's wire behind its 4-byte length, and a cell holds only
 * the offset of its text, so several cells can share one. Failures set m_failure and travel up as
 * false to Read, which then gives an empty grid with the reason.
 */
#include "BiffWorkbook.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

#include "BiffText.h"
#include "LittleEndian.h"
#include "NumberFormats.h"
#include "SheetCellText.h"
#include "platform/HugePages.h"

namespace sheet {
namespace {

enum RecordType : std::uint16_t {
  kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kCodePage = 0x0042, kDateMode = 0x0022, kFormat = 0x041E,
  kXf = 0x00E0, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C, kNumber = 0x0203, kRk = 0x027E,
  kMulRk = 0x00BD, kLabelSst = 0x00FD, kLabel = 0x0204, kRString = 0x00D6, kBlank = 0x0201, kMulBlank = 0x00BE,
  kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207,
};
enum : std::uint16_t { kBiff5 = 0x0500, kBiff8 = 0x0600, kGlobalsKind = 0x0005, kWorksheetKind = 0x0010 };
constexpr char kOrderSheet[] = "Sheet1";
// Columns count from 0, so 255 is the last one read.
constexpr std::uint32_t kMaxColumns = 256;
// The empty text: the wire starts with its length, 0.
constexpr std::uint32_t kEmptyText = 4;

// The data is a view into the stream, so it stays valid after the next record is read; the
// CONTINUE loops rely on that.
struct Record {
  std::uint16_t type = 0;
  std::string_view data;
};

// The records of a stream from an offset, each checked to lie within it.
class Records {
 public:
  Records(std::string_view stream, std::size_t at, const StopCheck& stop) : m_stream(stream), m_at(at), m_stop(stop) {}
  // A record is a 4-byte header (type, then data length, both low byte first) and its data: 0A 00
  // 00 00 is an EOF record without data. When this returns false the position has not moved, and
  // Stopped and RanPast tell why.
  bool Next(Record& record) {
    if (m_at > m_stream.size() || m_stream.size() - m_at < 4) {
      m_ranPast = m_at != m_stream.size();  // a record header cut by the stream's end
      return false;
    }
    const std::size_t length = Le16(m_stream, m_at + 2);
    if (m_stream.size() - m_at - 4 < length) {
      m_ranPast = true;
      return false;
    }
    // The stop request is polled once in 4096 records, which keeps its cost out of the ordinary
    // step.
    if (++m_count % 4096 == 0 && m_stop && m_stop()) {
      m_stopped = true;
      return false;
    }
    record.type = Le16(m_stream, m_at);
    record.data = m_stream.substr(m_at + 4, length);
    m_at += 4 + length;
    return true;
  }
  // Looks at the next type without taking the record, so a loop over CONTINUE records leaves the
  // first other one for its caller. 0 means that no header is left.
  std::uint16_t NextType() const {
    return m_at <= m_stream.size() && m_stream.size() - m_at >= 4 ? Le16(m_stream, m_at) : 0;
  }
  bool Stopped() const { return m_stopped; }
  // Whether the records ended with one that runs past the stream.
  bool RanPast() const { return m_ranPast; }

 private:
  std::string_view m_stream;
  std::size_t m_at;
  const StopCheck& m_stop;
  std::size_t m_count = 0;
  bool m_stopped = false;
  bool m_ranPast = false;
};

// `offset` is where the sheet's BOF record lies in the stream. A BIFF5 name is held as raw bytes
// until ReadGlobals converts it.
struct SheetEntry {
  std::string name;
  std::uint32_t offset = 0;
  std::uint8_t kind = 0;
};

// One cell record's place: a row and the columns it covers.
struct CellSpan {
  std::uint32_t row = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;  // 0: no cell record
};

// The cell records start with row, first column and XF index, two bytes each. A span with count 0
// makes EachCellRecord pass the record over.
CellSpan SpanOf(const Record& record) {
  CellSpan span;
  if (record.data.size() < 6) return span;
  span.row = Le16(record.data, 0);
  span.first = Le16(record.data, 2);
  switch (record.type) {
    // The six bytes taken off are row, first column and the last column at the end; each cell has
    // two bytes of XF and four of value. Three cells make 24 bytes, and (24 - 6) / 6 = 3.
    case kMulRk: span.count = static_cast<std::uint32_t>((record.data.size() - 6) / 6); break;
    case kMulBlank: span.count = static_cast<std::uint32_t>((record.data.size() - 6) / 2); break;
    case kNumber: case kRk: case kLabelSst: case kLabel: case kRString: case kBlank: case kBoolErr: case kFormula:
      span.count = 1;
      break;
    default: break;
  }
  // Columns past the last one a sheet can have are not read.
  if (span.first >= kMaxColumns) span.count = 0;
  // A span that starts at column 250 with 10 cells is cut to 6. The inner min keeps the unsigned
  // subtraction from wrapping.
  span.count = std::min(span.count, kMaxColumns - std::min(span.first, kMaxColumns));
  return span;
}

// Bit 1 marks a signed 30-bit integer, otherwise the upper 30 bits are the top of a double whose
// other bits are 0; bit 0 asks for a division by 100. So 0xC0E7 is (49383 >> 2) / 100 = 123.45,
// and 0x3FF00000 is 1.0.
double RkValue(std::uint32_t rk) {
  double value;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 0x01) ? value / 100 : value;
}

// Serves for one Read, which moves the grid out. The stream and the stop check are held by view
// and reference, so both must outlive the reader.
class WorkbookReader {
 public:
  WorkbookReader(std::string_view stream, const StopCheck& stop) : m_stream(stream), m_stop(stop) {}

  WorkbookGrid Read() {
    // Room for the texts up front (a guess from the stream's size; pages
    // never written cost nothing), so they are not copied as they grow.
    platform::ReserveLarge(m_grid.wire, std::min(m_stream.size() * 2, kMaxWorkbookTextBytes) + (64u << 10));
    // Four zero bytes are the length of an empty text that starts at offset 4, which is
    // kEmptyText; cells without a text all point there.
    m_grid.wire.assign(kEmptyText, '\0');
    if (!ReadGlobals()) return Fail();
    const SheetEntry* sheet = OrderSheet();
    if (!sheet) {
      m_failure = XlsFailure::kNoOrderSheet;
      return Fail();
    }
    if (!ReadSheet(sheet->offset)) return Fail();
    m_grid.status = WorkbookGrid::kSheetRead;
    m_grid.failure = XlsFailure::kNone;
    return std::move(m_grid);
  }

 private:
  // Gives a fresh grid, so nothing half read gets out. Only a missing order sheet has a status of
  // its own; the other causes are told apart by `failure`.
  WorkbookGrid Fail() {
    WorkbookGrid grid;
    grid.failure = m_failure;
    grid.damage = std::move(m_damage);
    grid.status = m_failure == XlsFailure::kNoOrderSheet ? WorkbookGrid::kNoOrderSheet : WorkbookGrid::kNotAWorkbook;
    return grid;
  }
  bool Stopped(const Records& records) {
    if (records.Stopped()) m_failure = XlsFailure::kStopped;
    return records.Stopped();
  }
  // A workbook whose records contradict themselves: refused, never read as
  // cells with texts missing. False, for returns.
  bool Damaged(std::string what) {
    // The first description is kept when damage is reported again.
    if (m_failure != XlsFailure::kDamaged) m_damage = std::move(what);
    m_failure = XlsFailure::kDamaged;
    return false;
  }
  // The records ended before the EOF record of their part of the stream.
  bool EndedEarly(const Records& records, const char* part) {
    return Damaged(records.RanPast() ? std::string("a record of ") + part + " runs past the end of the stream"
                                     : std::string("no EOF record ends ") + part);
  }

  // Starts a text in the wire; its offset.
  std::uint32_t BeginText() {
    // Room for the length, which EndText fills in. The length is counted from `start` to the
    // wire's end, so one text must be ended before the next begins.
    m_grid.wire.append(4, '\0');
    return static_cast<std::uint32_t>(m_grid.wire.size());
  }
  // Writes the length of the text begun at `start`; false (the text taken
  // back) past the bound on texts.
  bool EndText(std::uint32_t start) {
    std::string& wire = m_grid.wire;
    if (wire.size() > kMaxWorkbookTextBytes) {
      m_failure = XlsFailure::kTooLarge;
      return false;
    }
    const std::uint32_t length = static_cast<std::uint32_t>(wire.size() - start);
    // Low byte first, whatever the machine: a text of 300 bytes gets 2C 01 00 00.
    for (int i = 0; i < 4; ++i) wire[start - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return true;
  }
  bool AppendText(std::string_view text, std::uint32_t& start) {
    start = BeginText();
    m_grid.wire.append(text);
    return EndText(start);
  }

  // Usable only once ReadGlobals has made the converter, after its record loop.
  std::string Text8(std::string_view bytes) {
    std::string out;
    m_codePageText->Append(bytes, out);
    return out;
  }

  bool ReadGlobals() {
    Records records(m_stream, 0, m_stop);
    Record record;
    // Returning false here leaves m_failure at its first value, kNotAWorkbook, which is the right
    // answer for a stream of some other kind.
    if (!records.Next(record) || record.type != kBof || record.data.size() < 4) return false;
    const std::uint16_t version = Le16(record.data, 0);
    if ((version != kBiff8 && version != kBiff5) || Le16(record.data, 2) != kGlobalsKind) return false;
    m_biff8 = version == kBiff8;
    std::uint16_t codePage = 1252;
    std::unordered_map<std::uint16_t, bool> formats;
    // Kept in record order, because a cell names its XF by position.
    std::vector<std::uint16_t> xfFormats;
    bool ended = false;
    while (!ended && records.Next(record)) {
      const std::string_view data = record.data;
      switch (record.type) {
        // What follows this record is encrypted, so reading stops before any of it is taken for
        // text.
        case kFilePass: m_failure = XlsFailure::kEncrypted; return false;
        case kCodePage:
          if (data.size() >= 2) codePage = Le16(data, 0);
          break;
        case kDateMode:
          if (data.size() >= 2) m_date1904 = Le16(data, 0) != 0;
          break;
        case kFormat:
          if (data.size() >= 3) {
            std::string code;
            std::size_t at = 2;
            if (m_biff8) {
              // This leaves the switch: a format whose code cannot be read is not entered, and its
              // number is later judged as a built-in one.
              if (!ReadBiff8String(data, at, 2, code)) break;
            } else {
              code.assign(data.substr(3, std::min<std::size_t>(static_cast<unsigned char>(data[2]), data.size() - 3)));
            }
            formats[Le16(data, 0)] = IsDateFormat(code);
          }
          break;
        case kXf:
          if (data.size() >= 4) xfFormats.push_back(Le16(data, 2));
          break;
        case kBoundSheet: ReadSheetEntry(data); break;
        case kSst:
          // This takes the CONTINUE records from the same `records`, so the loop resumes behind
          // the whole table.
          if (m_biff8 && !ReadSharedStrings(data, records)) return false;
          break;
        case kEof: ended = true; break;
        default: break;
      }
    }
    // Asked before `ended`, since a stop also ends the loop early and would otherwise be reported
    // as damage.
    if (Stopped(records)) return false;
    if (!ended) return EndedEarly(records, "the workbook globals");
    // Made after the loop, so the CODEPAGE record may stand anywhere in the globals.
    m_codePageText = std::make_unique<CodePageText>(codePage);
    if (!m_biff8) {
      // BIFF5 names were kept as bytes until the code page was known.
      for (SheetEntry& sheet : m_sheets) sheet.name = Text8(sheet.name);
    }
    m_xfIsDate.reserve(xfFormats.size());
    for (const std::uint16_t format : xfFormats) {
      const auto custom = formats.find(format);
      // A format the workbook defines wins over the built-in meaning of the same number. Looking
      // it up only now lets FORMAT and XF records come in either order.
      m_xfIsDate.push_back(custom != formats.end() ? custom->second : IsBuiltInDateFormat(format));
    }
    return true;
  }

  void ReadSheetEntry(std::string_view data) {
    if (data.size() < 7) return;
    SheetEntry sheet;
    sheet.offset = Le32(data, 0);
    sheet.kind = static_cast<std::uint8_t>(data[5]);
    if (m_biff8) {
      std::size_t at = 6;
      // An entry whose name cannot be read is left out of the list; if it was the order sheet, the
      // search fails with kNoOrderSheet.
      if (!ReadBiff8String(data, at, 1, sheet.name)) return;
    } else {
      sheet.name.assign(data.substr(7, std::min<std::size_t>(static_cast<unsigned char>(data[6]), data.size() - 7)));
    }
    m_sheets.push_back(std::move(sheet));
  }

  // The table and every CONTINUE record after it.
  bool ReadSharedStrings(std::string_view data, Records& records) {
    ContinuedReader reader;
    reader.Add(data);
    Record more;
    while (records.NextType() == kContinue && records.Next(more)) reader.Add(more.data);
    // The first number is read only to get past it; the second says how many strings follow.
    std::uint32_t total = 0, unique = 0;
    if (!reader.U32(total) || !reader.U32(unique)) return Damaged("the shared-string table has no header");
    // Every string takes at least 3 bytes: a larger count is not believed.
    m_strings.reserve(std::min<std::size_t>(unique, m_stream.size() / 3));
    for (std::uint32_t i = 0; i < unique; ++i) {
      // No records are read in this loop, so it has to poll the stop request itself.
      if (i % 4096 == 4095 && m_stop && m_stop()) {
        m_failure = XlsFailure::kStopped;
        return false;
      }
      const std::uint32_t start = BeginText();
      // Decoded straight into the wire. Formatting runs and extended data are skipped, so only the
      // characters remain.
      if (!reader.String(2, true, m_grid.wire)) {
        return Damaged("the shared-string table ends after " + std::to_string(i) + " of its " +
                       std::to_string(unique) + " strings");
      }
      if (!EndText(start)) return false;
      m_strings.push_back(start);
    }
    return true;
  }

  // An exact name wins wherever it stands, else the first match without regard to ASCII case: with
  // "SHEET1" before "Sheet1", the second is taken. The pointer leads into m_sheets, which must not
  // change while it is used.
  const SheetEntry* OrderSheet() const {
    auto lower = [](std::string text) {
      for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      return text;
    };
    const SheetEntry* found = nullptr;
    for (const SheetEntry& sheet : m_sheets) {
      if (sheet.kind != 0) continue;
      if (sheet.name == kOrderSheet) return &sheet;
      if (!found && lower(sheet.name) == lower(kOrderSheet)) found = &sheet;
    }
    return found;
  }

  // Calls `cell(record, span, records)` for each cell record of the sheet
  // at `offset`, and (with span.count 0) for each STRING record; records of
  // embedded substreams (charts) are passed over.
  template <class CellFn>
  bool EachCellRecord(std::uint32_t offset, CellFn&& cell) {
    Records records(m_stream, offset, m_stop);
    Record record;
    if (!records.Next(record) || record.type != kBof || record.data.size() < 4 ||
        Le16(record.data, 2) != kWorksheetKind) {
      return false;
    }
    int depth = 0;
    bool ended = false;
    while (!ended && records.Next(record)) {
      if (record.type == kBof) {
        ++depth;
        continue;
      }
      if (record.type == kEof) {
        // An EOF at depth 0 is the sheet's own; at a greater depth it closes an embedded substream
        // and steps back out.
        ended = depth-- == 0;
        continue;
      }
      if (depth > 0) continue;
      if (record.type == kString) {
        // The callback gets `records` so that it can take the CONTINUE records of a long text. If
        // it leaves them, they come through this loop and are dropped, as SpanOf gives them no
        // cells.
        cell(record, CellSpan{}, records);
        continue;
      }
      const CellSpan span = SpanOf(record);
      if (span.count > 0) cell(record, span, records);
    }
    if (Stopped(records)) return false;
    return ended || EndedEarly(records, "the sheet");
  }

  bool ReadSheet(std::uint32_t offset) {
    // First the grid's size, then the texts into it.
    std::uint32_t rows = 0, columns = 0;
    if (!EachCellRecord(offset, [&](const Record&, const CellSpan& span, Records&) {
          if (span.count == 0) return;
          // The size is the furthest cell, not a count: a record in row 4 covering columns 2 and 3
          // makes at least 5 rows and 4 columns. Blank cell records count too.
          rows = std::max(rows, span.row + 1);
          columns = std::max(columns, span.first + span.count);
        })) {
      return false;
    }
    // Checked before the cells are allocated. A sheet without cell records passes with 0 rows.
    if (static_cast<long long>(rows) * columns > kMaxWorkbookCells) {
      m_failure = XlsFailure::kTooLarge;
      return false;
    }
    m_grid.rows = rows;
    m_grid.columns = columns;
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    m_grid.cellStarts.reserve(cells);
    // Given between reserving and filling, before the fill first writes to these pages.
    platform::AdviseHugePages(m_grid.cellStarts.data(), cells * sizeof(std::uint32_t));
    // Cells that no record mentions keep the empty text.
    m_grid.cellStarts.assign(cells, kEmptyText);
    bool ok = true;
    // A formula's text result follows in a STRING record.
    std::size_t pendingString = SIZE_MAX;
    const bool read = EachCellRecord(offset, [&](const Record& record, const CellSpan& span, Records& records) {
      // The walk cannot be broken off from here, so after a failure the remaining records are
      // passed over and the first cause stands.
      if (!ok) return;
      if (span.count == 0) {
        // A STRING record that no formula waits for is ignored.
        if (pendingString != SIZE_MAX) ok = ReadFormulaString(record, records, m_grid.cellStarts[pendingString]);
        pendingString = SIZE_MAX;
        return;
      }
      // The next cell came before the awaited text. Records that are neither cells nor STRING do
      // not reach this callback, so they may lie in between.
      if (pendingString != SIZE_MAX) {
        ok = Damaged("a formula's text result has no STRING record");
        return;
      }
      // Row by row: with 4 columns, row 2 and column 1 give 9. The first pass measured the same
      // records, so the whole span lies within the grid.
      const std::size_t at = static_cast<std::size_t>(span.row) * columns + span.first;
      ok = CellText(record, span, at, pendingString);
    });
    // The check above needs a following cell; this one covers a formula that is the sheet's last.
    if (read && ok && pendingString != SIZE_MAX) return Damaged("a formula's text result has no STRING record");
    return read && ok;
  }

  bool NumberText(double value, std::uint16_t xf, std::uint32_t& start) {
    // An XF index beyond the table counts as no date.
    const bool date = xf < m_xfIsDate.size() && m_xfIsDate[xf];
    // The qualified name is needed: the member function hides the free one that formats plain
    // numbers.
    return AppendText(date ? SerialDateText(value, m_date1904) : sheet::NumberText(value), start);
  }

  // A cell record shorter than its cell's fields.
  bool CutShort(const Record& record) {
    char type[8];
    std::snprintf(type, sizeof type, "0x%04X", record.type);
    return Damaged(std::string("a cell record (") + type + ") shorter than its cell");
  }

  // The text of one cell record into the grid from `at` on.
  bool CellText(const Record& record, const CellSpan& span, std::size_t at, std::size_t& pendingString) {
    const std::string_view data = record.data;
    std::uint32_t* cells = m_grid.cellStarts.data() + at;
    // In range without a check, since SpanOf gives no cells to a record under 6 bytes.
    const std::uint16_t xf = Le16(data, 4);
    switch (record.type) {
      case kNumber: return data.size() < 14 ? CutShort(record) : NumberText(LeDouble(data, 6), xf, cells[0]);
      case kRk: return data.size() < 10 ? CutShort(record) : NumberText(RkValue(Le32(data, 6)), xf, cells[0]);
      case kMulRk:
        for (std::uint32_t i = 0; i < span.count; ++i) {
          // Cell i has its XF at 4 + 6i and its value at 6 + 6i. The count came from the record's
          // length, so the last value ends inside it.
          if (!NumberText(RkValue(Le32(data, 6 + 6 * i)), Le16(data, 4 + 6 * i), cells[i])) return false;
        }
        return true;
      case kLabelSst: {
        if (data.size() < 10) return CutShort(record);
        const std::uint32_t index = Le32(data, 6);
        if (index >= m_strings.size()) {
          return Damaged("a cell names shared string " + std::to_string(index) + " of a table of " +
                         std::to_string(m_strings.size()));
        }
        // Only the offset is copied: cells with the same index share one text.
        cells[0] = m_strings[index];
        return true;
      }
      case kLabel:
      case kRString: return InlineText(data, cells[0]);
      case kBoolErr: {
        if (data.size() < 8) return CutShort(record);
        const std::uint8_t value = static_cast<std::uint8_t>(data[6]);
        // Byte 7 tells whether byte 6 is an error code or a truth value.
        return AppendText(data[7] ? ErrorText(value) : BooleanText(value != 0), cells[0]);
      }
      case kFormula: {
        if (data.size() < 14) return CutShort(record);
        // The result takes bytes 6 to 13. As a double, FFFF in its top two bytes could only be a
        // NaN, so it marks a result that is no number: byte 6 then gives the kind and byte 8 the
        // value.
        if (Le16(data, 12) != 0xFFFF) return NumberText(LeDouble(data, 6), xf, cells[0]);
        const std::uint8_t value = static_cast<std::uint8_t>(data[8]);
        switch (data[6]) {
          case 0: pendingString = at; return true;  // in the STRING record that follows
          case 1: return AppendText(BooleanText(value != 0), cells[0]);
          case 2: return AppendText(ErrorText(value), cells[0]);
          // The cell already points at the empty text from the grid's first fill.
          case 3: return true;  // an empty text
          default: return Damaged("a formula result of unknown type " + std::to_string(static_cast<std::uint8_t>(data[6])));
        }
      }
      default: return true;  // BLANK, MULBLANK
    }
  }

  // LABEL and RSTRING: the text in the record (a BIFF8 string, or BIFF5
  // bytes in the code page); RSTRING's formatting runs after it are left.
  bool InlineText(std::string_view data, std::uint32_t& cell) {
    // Six bytes of cell fields and two of text length; the subtraction of 8 below relies on this
    // check.
    if (data.size() < 8) return Damaged("a label record shorter than its cell");
    const std::uint32_t start = BeginText();
    std::size_t at = 6;
    if (m_biff8) {
      if (!ReadBiff8String(data, at, 2, m_grid.wire)) return Damaged("a label's text runs past its record");
    } else {
      if (Le16(data, 6) > data.size() - 8) return Damaged("a label's text runs past its record");
      m_codePageText->Append(data.substr(8, Le16(data, 6)), m_grid.wire);
    }
    if (!EndText(start)) return false;
    // Set last, so the cell never points at a text without its length.
    cell = start;
    return true;
  }

  // STRING, with its CONTINUE records for a long text.
  bool ReadFormulaString(const Record& record, Records& records, std::uint32_t& cell) {
    const std::uint32_t start = BeginText();
    if (m_biff8) {
      ContinuedReader reader;
      reader.Add(record.data);
      Record more;
      while (records.NextType() == kContinue && records.Next(more)) reader.Add(more.data);
      if (!reader.ResultString(m_grid.wire)) return Damaged("a formula's text result cannot be read");
    } else {
      // The size test comes first, so that neither the length read nor the subtraction goes below
      // the record's two bytes.
      if (record.data.size() < 2 || Le16(record.data, 0) > record.data.size() - 2) {
        return Damaged("a formula's text result runs past its record");
      }
      m_codePageText->Append(record.data.substr(2, Le16(record.data, 0)), m_grid.wire);
    }
    if (!EndText(start)) return false;
    cell = start;
    return true;
  }

  std::string_view m_stream;
  const StopCheck& m_stop;
  WorkbookGrid m_grid;
  // The reason given when a step returns false without setting one.
  XlsFailure m_failure = XlsFailure::kNotAWorkbook;
  std::string m_damage;
  bool m_biff8 = true;
  bool m_date1904 = false;
  std::unique_ptr<CodePageText> m_codePageText;
  // By XF index: whether the cells using it show dates.
  std::vector<bool> m_xfIsDate;
  std::vector<SheetEntry> m_sheets;
  std::vector<std::uint32_t> m_strings;  // offsets of the shared strings in the wire
};

}  // namespace

// The texts are copied into the grid's wire, so the stream needs to live only as long as this
// call.
WorkbookGrid ReadBiffWorkbook(std::string_view stream, const StopCheck& stop) {
  return WorkbookReader(stream, stop).Read();
}

}  // namespace sheet
