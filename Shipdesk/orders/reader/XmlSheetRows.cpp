#include "XmlSheetRows.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "CappedXmlParser.h"

namespace sheet {
namespace {

constexpr std::size_t kChunk = 256u << 10;
// Between a name's namespace and its local part: a character XML allows
// nowhere, so no namespace holds it.
constexpr char kSeparator = '\x01';

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The bytes of the UTF-8 character `lead` starts; 1 for a byte that
// starts none.
std::size_t CharacterLength(unsigned char lead) {
  return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
}

// The parser calls a byte that is wrong for UTF-8, a character XML does
// not allow and a misplaced character alike an invalid token; the first
// two are faults of the text, not of its markup. Whether `bytes` starts
// with a well-formed UTF-8 character that XML allows.
bool StartsWithAllowedCharacter(std::string_view bytes) {
  if (bytes.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
  const std::size_t length = CharacterLength(c);
  if (length == 1 || bytes.size() < length) return false;
  std::uint32_t code = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = static_cast<unsigned char>(bytes[k]);
    if ((b & 0xC0) != 0x80) return false;
    code = (code << 6) | (b & 0x3F);
  }
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  return code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
         code != 0xFFFF;
}

}  // namespace

void XmlSheetRow::AppendValues(CStringArray& values) const {
  const std::size_t first = values.size();
  std::uint32_t begin = 0;
  for (const Cell& cell : cells) {
    while (values.size() - first < cell.column) values.emplace_back();
    values.emplace_back(text, begin, cell.end - begin);
    begin = cell.end;
  }
}

// The sheet mapping over expat's events. Expat is fed a piece of the text
// at a time and suspended at the table's start and at each row's end, so a
// row is handed out as soon as it is read and the rest waits in the file.
class XmlSheetReader::Parser {
 public:
  Parser(ByteSource& source, ReadBudget& budget)
      : m_input(source), m_budget(budget), m_expat(kMaxXmlParserBytes, kSeparator) {}

  bool Open() {
    if (!m_input.Start()) return m_fault.Set(m_input.Fault().reason, m_input.Fault().detail);
    XML_Parser parser = m_expat.Get();
    if (!parser) return m_fault.Set(ReadFailure::kTooLarge, "no memory for the XML parser");
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Parser::OnStart, &Parser::OnEnd);
    XML_SetCharacterDataHandler(parser, &Parser::OnText);
    XML_SetStartDoctypeDeclHandler(parser, &Parser::OnDoctype);
    while (!m_inTable && Pump()) {
    }
    return m_fault.reason == ReadFailure::kNone;
  }

  bool NextRow(XmlSheetRow& row) {
    m_rowReady = false;
    while (!m_rowReady && Pump()) {
    }
    if (m_fault.reason != ReadFailure::kNone || !m_rowReady) return false;
    std::swap(row, m_row);  // the next row reuses the caller's buffers
    return true;
  }

  bool HasTable() const { return m_sawTable; }
  ReadFault m_fault;

 private:
  enum class Role { kOther, kRoot, kWorksheet, kTable, kRow, kCell, kData };

  static Parser& Of(void* user) { return *static_cast<Parser*>(user); }
  static void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    Of(user).Start(name, attributes);
  }
  static void OnEnd(void* user, const XML_Char*) { Of(user).End(); }
  static void OnText(void* user, const XML_Char* text, int length) {
    Parser& parser = Of(user);
    if (parser.m_collecting) parser.Keep(std::string_view(text, static_cast<std::size_t>(length)));
  }
  static void OnDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // No entities but XML's own, so no entity can expand.
    Of(user).Stop(ReadFailure::kNotASheet, "a document type declaration");
  }

  // One step of the parse: it resumes, or it is fed the next piece of the
  // text. False once it can go no further: at the end of the document, or
  // when the document is refused.
  bool Pump() {
    if (m_fault.reason != ReadFailure::kNone || m_done) return false;
    XML_Status status;
    if (m_suspended) {
      m_suspended = false;
      status = m_expat.Call(XML_ResumeParser);
    } else {
      if (const ReadFailure over = m_budget.Check(); over != ReadFailure::kNone) {
        return m_fault.Set(over, over == ReadFailure::kStopped ? "the read was stopped" : "the read took too long");
      }
      void* buffer = m_expat.Call([](XML_Parser parser) { return XML_GetBuffer(parser, static_cast<int>(kChunk)); });
      if (!buffer) return ParserFault();
      const long got = m_input.Read(static_cast<char*>(buffer), kChunk);
      if (got < 0) return m_fault.Set(m_input.Fault().reason, m_input.Fault().detail);
      m_final = got == 0;
      m_fed += got;
      status = m_expat.Call(
          [&](XML_Parser parser) { return XML_ParseBuffer(parser, static_cast<int>(got), m_final ? 1 : 0); });
    }
    m_suspending = false;
    if (m_fault.reason != ReadFailure::kNone) return false;
    if (status == XML_STATUS_SUSPENDED) return m_suspended = true;
    if (status == XML_STATUS_ERROR) return ParserFault();
    if (m_final) {
      m_done = true;
      return false;
    }
    // A tag not yet complete waits in the parser's buffer.
    if (m_fed - XML_GetCurrentByteIndex(m_expat.Get()) > static_cast<XML_Index>(kMaxXmlTagBytes)) {
      return m_fault.Set(ReadFailure::kTooLarge, "markup longer than 16 MiB");
    }
    return true;
  }

  bool ParserFault() {
    XML_Parser parser = m_expat.Get();
    const XML_Error code = XML_GetErrorCode(parser);
    if (code == XML_ERROR_NO_MEMORY) {
      return m_fault.Set(ReadFailure::kTooLarge, "the XML parser would need more than 64 MiB");
    }
    const std::string where = " (line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                              std::to_string(XML_GetCurrentColumnNumber(parser)) + ")";
    int offset = 0, size = 0;
    const char* context = XML_GetInputContext(parser, &offset, &size);
    std::string at = context && offset >= 0 && offset <= size
                         ? std::string(context + offset, static_cast<std::size_t>(std::min(size - offset, 4)))
                         : std::string();
    // A character the end of the piece in hand cut short is completed from
    // the input first: the verdict does not depend on the pieces.
    while (!at.empty() && at.size() < CharacterLength(static_cast<unsigned char>(at[0]))) {
      char more[4];
      const long got = m_input.Read(more, sizeof more);
      if (got <= 0) break;
      at.append(more, static_cast<std::size_t>(got));
    }
    if (code == XML_ERROR_PARTIAL_CHAR || (code == XML_ERROR_INVALID_TOKEN && !StartsWithAllowedCharacter(at))) {
      return m_fault.Set(ReadFailure::kBadEncoding, "bytes that are no UTF-8 or a character XML does not allow" + where);
    }
    return m_fault.Set(ReadFailure::kNotASheet, std::string("not well-formed XML: ") + XML_ErrorString(code) + where);
  }

  // Refuses the document from inside a handler.
  void Stop(ReadFailure why, std::string what) {
    if (m_fault.reason != ReadFailure::kNone) return;
    m_fault.Set(why, std::move(what));
    XML_StopParser(m_expat.Get(), XML_FALSE);
  }
  // Hands control back to Pump once the event at hand is done.
  void Suspend() {
    if (m_suspending || m_fault.reason != ReadFailure::kNone) return;
    m_suspending = true;
    XML_StopParser(m_expat.Get(), XML_TRUE);
  }

  // The local name when `name` is in the spreadsheet namespace or none.
  static bool Spreadsheet(std::string_view name, std::string_view local) {
    if (name == local) return true;
    const std::size_t separator = name.find(kSeparator);
    return separator != std::string_view::npos && name.substr(0, separator) == kSpreadsheetNamespace &&
           name.substr(separator + 1) == local;
  }

  // ss:Index, ss:Span or ss:MergeAcross: a number, or 0 when absent or not
  // a number; -1 past `most`.
  static long long SheetNumber(const XML_Char** attributes, std::string_view local, long long most) {
    for (const XML_Char** a = attributes; *a; a += 2) {
      const std::string_view name(a[0]);
      const std::size_t separator = name.find(kSeparator);
      if (separator == std::string_view::npos || name.substr(0, separator) != kSpreadsheetNamespace ||
          name.substr(separator + 1) != local) {
        continue;
      }
      std::string_view digits(a[1]);
      while (!digits.empty() && IsSpace(digits.front())) digits.remove_prefix(1);
      while (!digits.empty() && IsSpace(digits.back())) digits.remove_suffix(1);
      if (digits.empty() || digits.size() > 12) return digits.empty() ? 0 : -1;
      long long number = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
      }
      return number > most ? -1 : number;
    }
    return 0;
  }

  void Start(const XML_Char* name, const XML_Char** attributes) {
    if (m_fault.reason != ReadFailure::kNone) return;
    if (m_roles.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
      return Stop(ReadFailure::kNotASheet, "elements nested deeper than 256");
    }
    const Role role = RoleOf(name);
    if (!BeginRole(role, attributes)) return;
    m_roles.push_back(role);
    if (role == Role::kTable) Suspend();
  }

  void End() {
    if (m_fault.reason != ReadFailure::kNone || m_roles.empty()) return;
    const Role role = m_roles.back();
    m_roles.pop_back();
    switch (role) {
      case Role::kData:
        m_collecting = false;
        break;
      case Role::kCell:
        m_collecting = false;
        m_row.cells.push_back({static_cast<std::uint32_t>(m_row.text.size()), static_cast<std::uint32_t>(m_cellColumn)});
        break;
      case Role::kRow:
        m_rowReady = true;
        Suspend();
        break;
      case Role::kTable:
        m_inTable = false;
        break;
      default:
        break;
    }
  }

  Role RoleOf(std::string_view name) {
    // Another root is still read to its end: a well-formed document opens,
    // with no table.
    if (m_roles.empty()) return Spreadsheet(name, "Workbook") ? Role::kRoot : Role::kOther;
    switch (m_roles.back()) {
      case Role::kRoot:
        if (!m_sawWorksheet && Spreadsheet(name, "Worksheet")) return m_sawWorksheet = true, Role::kWorksheet;
        break;
      case Role::kWorksheet:
        if (!m_sawTable && Spreadsheet(name, "Table")) return m_sawTable = true, Role::kTable;
        break;
      case Role::kTable:
        if (Spreadsheet(name, "Row")) return Role::kRow;
        break;
      case Role::kRow:
        if (Spreadsheet(name, "Cell")) return Role::kCell;
        break;
      case Role::kCell:
        if (!m_cellHasData) return m_cellHasData = true, Role::kData;
        break;
      case Role::kData:
        m_collecting = false;  // the value is the text before the first child element
        break;
      default:
        break;
    }
    return Role::kOther;
  }

  bool BeginRole(Role role, const XML_Char** attributes) {
    switch (role) {
      case Role::kTable:
        m_inTable = true;
        break;
      case Role::kRow: {
        const long long index = SheetNumber(attributes, "Index", static_cast<long long>(kMaxXmlRows));
        const long long span = SheetNumber(attributes, "Span", static_cast<long long>(kMaxXmlRows));
        if (index < 0 || span < 0) return Stop(ReadFailure::kTooLarge, "a row beyond the sheet's rows"), false;
        if (index > 0 && static_cast<std::size_t>(index) < m_nextRow) {
          return Stop(ReadFailure::kNotASheet, "a Row's ss:Index " + std::to_string(index) + " is not past row " +
                                                   std::to_string(m_nextRow - 1) + ", already reached"),
                 false;
        }
        const std::size_t row = index > 0 ? static_cast<std::size_t>(index) : m_nextRow;
        if (row > kMaxXmlRows) return Stop(ReadFailure::kTooLarge, "a row beyond the sheet's rows"), false;
        m_row.sheetRow = row;
        m_row.text.clear();
        m_row.cells.clear();
        m_nextRow = row + 1 + static_cast<std::size_t>(span);
        m_nextColumn = 0;
        break;
      }
      case Role::kCell: {
        const long long index = SheetNumber(attributes, "Index", kMaxXmlColumns);
        const long long merge = SheetNumber(attributes, "MergeAcross", kMaxXmlColumns);
        if (index < 0 || merge < 0) return Stop(ReadFailure::kTooLarge, "a cell beyond the sheet's columns"), false;
        if (index > 0 && static_cast<std::size_t>(index - 1) < m_nextColumn) {
          return Stop(ReadFailure::kNotASheet, "a Cell's ss:Index " + std::to_string(index) + " in sheet row " +
                                                   std::to_string(m_row.sheetRow) + " is not past column " +
                                                   std::to_string(m_nextColumn) + ", already reached"),
                 false;
        }
        const std::size_t column = index > 0 ? static_cast<std::size_t>(index - 1) : m_nextColumn;
        if (column >= static_cast<std::size_t>(kMaxXmlColumns)) {
          return Stop(ReadFailure::kTooLarge, "a cell beyond the sheet's columns"), false;
        }
        m_cellColumn = column;
        m_nextColumn = column + 1 + static_cast<std::size_t>(merge);
        m_cellHasData = false;
        m_cellStart = m_row.text.size();
        break;
      }
      case Role::kData:
        m_collecting = true;
        break;
      default:
        break;
    }
    return true;
  }

  void Keep(std::string_view text) {
    if (m_row.text.size() - m_cellStart + text.size() > kMaxXmlCellBytes) {
      return Stop(ReadFailure::kTooLarge, "a cell's text longer than 4 MiB");
    }
    if (m_row.text.size() + text.size() > kMaxXmlRowBytes) {
      return Stop(ReadFailure::kTooLarge, "a row's texts longer than 16 MiB");
    }
    m_row.text.append(text);
  }

  XmlSheetInput m_input;
  ReadBudget& m_budget;
  CappedXmlParser m_expat;
  XML_Index m_fed = 0;  // bytes given to the parser
  bool m_suspended = false;
  bool m_suspending = false;
  bool m_final = false;
  bool m_done = false;
  std::vector<Role> m_roles;  // of the open elements
  bool m_sawWorksheet = false;
  bool m_sawTable = false;
  bool m_inTable = false;
  // The row being read.
  XmlSheetRow m_row;
  bool m_rowReady = false;
  std::size_t m_nextRow = 1;
  std::size_t m_nextColumn = 0;
  std::size_t m_cellColumn = 0;
  std::size_t m_cellStart = 0;
  bool m_cellHasData = false;
  bool m_collecting = false;
};

XmlSheetReader::XmlSheetReader(ByteSource& source, ReadBudget& budget)
    : m_parser(std::make_unique<Parser>(source, budget)) {}

XmlSheetReader::~XmlSheetReader() = default;

bool XmlSheetReader::Open() { return m_parser->Open(); }
bool XmlSheetReader::HasTable() const { return m_parser->HasTable(); }
bool XmlSheetReader::NextRow(XmlSheetRow& row) { return m_parser->NextRow(row); }
ReadFailure XmlSheetReader::Failure() const { return m_parser->m_fault.reason; }
const std::string& XmlSheetReader::Detail() const { return m_parser->m_fault.detail; }

}  // namespace sheet
