#include "XmlSheetRows.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "platform/XmlGuard.h"

namespace sheet {
namespace {

constexpr std::string_view kRow = "Row";
constexpr std::size_t kNone = std::string_view::npos;

// ss:Index of a cell: its 1-based column, or 0 when it has none (or one that
// is not a column number).
int XmlCellIndex(const TiXmlElement& cell) {
  const char* text = cell.Attribute("ss:Index");
  if (!text) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > kMaxXmlColumns) return 0;
    value = value * 10 + (*p - '0');
  }
  return value <= kMaxXmlColumns ? static_cast<int>(value) : 0;
}

// Calls emit(column, text) for each cell of an XML row: its 0-based column
// and the text of its first child element when that element's first child is
// text (up to a NUL that "&#0;" leaves in it), else empty. Excel leaves empty
// cells out and gives the next one its column (ss:Index); the columns between
// are left to PutValue to fill.
template <class Emit>
void ForEachXmlCell(const TiXmlElement& row, Emit emit) {
  std::size_t count = 0;
  for (const TiXmlElement* cell = row.FirstChildElement(); cell; cell = cell->NextSiblingElement()) {
    const std::size_t index = static_cast<std::size_t>(XmlCellIndex(*cell));
    const std::size_t column = index > 0 && count < index - 1 ? index - 1 : count;
    const TiXmlElement* data = cell->FirstChildElement();
    const TiXmlNode* child = data ? data->FirstChild() : nullptr;
    emit(column, child && child->ToText() ? std::string_view(child->Value()) : std::string_view());
    count = column + 1;
  }
}

// Appends a row's value at `column` (counted from `first`), empty values
// filling the gap before it, so every value stays under its own column name.
void PutValue(CStringArray& values, std::size_t first, std::size_t column, std::string_view text) {
  while (values.size() - first < column) values.emplace_back();
  values.emplace_back(text);
}

// An element's name as TinyXML reads it after "<".
std::string_view TagName(std::string_view text, std::size_t open) {
  std::size_t end = open + 1;
  while (end < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[end]);
    if (!(c >= 127 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
          c == '-' || c == '.' || c == ':')) {
      break;
    }
    ++end;
  }
  return text.substr(open + 1, end - open - 1);
}

// Where the content of the first Workbook > Worksheet > Table starts, as the
// gate's tokenizer reads the document; kNone when there is no such table or
// it is empty. A wrong guess costs only speed: see the header.
std::size_t FirstTableContent(std::string_view text) {
  static constexpr std::string_view kPath[] = {"Workbook", "Worksheet", "Table"};
  constexpr int kLevels = static_cast<int>(std::size(kPath));
  platform::XmlMarkupScanner scanner(text);
  platform::XmlMarkup markup;
  int depth = 0;
  int matched = 0;  // levels of the path open around the current position
  while (scanner.Next(markup)) {
    if (markup.kind == platform::XmlMarkup::kEndTag) {
      if (depth > 0) --depth;
      if (depth < matched) return kNone;  // the first of its name ended without the rest of the path
    } else if (markup.kind != platform::XmlMarkup::kOther) {
      const bool open = markup.kind == platform::XmlMarkup::kStartTag;
      if (depth == matched && TagName(text, markup.begin) == kPath[matched]) {
        if (!open) return kNone;
        if (++matched == kLevels) return markup.end;
      }
      if (open) ++depth;
    }
  }
  return kNone;
}

// A name for the placeholders' attribute that `text` does not hold, so that
// every use of it in the skeleton is a placeholder's: "shipdeskRows" and one
// "x" more than follows it anywhere in the text. Empty when a text goes out
// of its way to hold long ones (the caller then parses it whole).
std::string UnusedName(std::string_view text) {
  constexpr std::string_view kStem = "shipdeskRows";
  constexpr std::size_t kMostX = 16;
  std::size_t most = 0;
  for (std::size_t at = text.find(kStem); at != kNone; at = text.find(kStem, at)) {
    at += kStem.size();
    std::size_t x = 0;
    while (at < text.size() && text[at] == 'x' && x <= kMostX) ++at, ++x;
    most = std::max(most, x + 1);
  }
  return most > kMostX ? std::string() : std::string(kStem) + std::string(most, 'x');
}

// Only blanks between two rows: TinyXML makes no node of them, so the rows
// are adjacent siblings and one placeholder can stand for both.
bool OnlyBlanks(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == kNone;
}

// "first-last" of a placeholder's attribute.
bool ParseRun(const char* text, std::size_t& first, std::size_t& last) {
  const char* end = text + std::char_traits<char>::length(text);
  auto [dash, error] = std::from_chars(text, end, first);
  if (error != std::errc() || dash == end || *dash != '-') return false;
  auto [tail, error2] = std::from_chars(dash + 1, end, last);
  return error2 == std::errc() && tail == end && first <= last;
}

}  // namespace

const TiXmlElement* FirstXmlTable(const TiXmlDocument& document) {
  const TiXmlElement* node = document.FirstChildElement("Workbook");
  for (const char* name : {"Worksheet", "Table"}) {
    if (!node) return nullptr;
    node = node->FirstChildElement(name);
  }
  return node;
}

void AppendXmlRowValues(const TiXmlElement& row, CStringArray& values) {
  const std::size_t first = values.size();
  ForEachXmlCell(row, [&](std::size_t column, std::string_view text) { PutValue(values, first, column, text); });
}

bool XmlSheetRows::Load(std::string_view view, TiXmlDocument& document) {
  Fail(document);
  const std::size_t content = FirstTableContent(view);
  if (content == kNone) return false;
  m_marker = UnusedName(view);
  if (m_marker.empty()) return Fail(document);
  // Room enough: a value is never longer than its markup, a cell takes at
  // least 4 bytes ("<c/>"); room never written costs nothing.
  if (!m_values.Reserve(view.size()) || !m_cells.Reserve(view.size() / 4 + 1)) return Fail(document);

  // The table's content the way TinyXML reads an element's: text up to the
  // next "<", then a node; "</" ends it. Every element is parsed by TinyXML
  // on its own, which also says where it ends; other nodes are stepped over
  // as the gate's tokenizer sees them. Rows with only blanks between them
  // make one run.
  struct Run {
    std::size_t begin, end;  // in `view`
    std::size_t first, last;
  };
  std::vector<Run> runs;
  for (std::size_t at = view.find('<', content); at != kNone && at + 1 < view.size() && view[at + 1] != '/';
       at = view.find('<', at)) {
    if (!platform::StartsXmlElementName(static_cast<unsigned char>(view[at + 1]))) {
      platform::XmlMarkupScanner scanner(view, at);
      platform::XmlMarkup markup;
      scanner.Next(markup);
      at = markup.end;
      continue;
    }
    TiXmlElement element("");
    const char* end = element.Parse(view.data() + at, nullptr, TIXML_ENCODING_UTF8);
    // The whole parse says what this document is (also of one whose row runs
    // into the padding).
    if (!end || end > view.data() + view.size()) return Fail(document);
    const std::size_t endAt = static_cast<std::size_t>(end - view.data());
    if (element.ValueStr() == kRow) {
      const std::size_t row = m_rowEnds.size();
      if (!runs.empty() && OnlyBlanks(view.substr(runs.back().end, at - runs.back().end))) {
        runs.back().end = endAt;
        runs.back().last = row;
      } else {
        runs.push_back({at, endAt, row, row});
      }
      if (!Keep(element)) return Fail(document);
    }
    at = endAt;
  }
  if (runs.empty()) return Fail(document);

  std::vector<std::string> placeholders;
  placeholders.reserve(runs.size());
  std::size_t size = view.size();
  for (const Run& run : runs) {
    placeholders.push_back("<Row " + m_marker + "=\"" + std::to_string(run.first) + "-" + std::to_string(run.last) +
                           "\"/>");
    size = size - (run.end - run.begin) + placeholders.back().size();
  }
  // Rows so small that their placeholders outweigh them: no gain, and the
  // skeleton must not grow past the document.
  if (size > view.size()) return Fail(document);
  std::string skeleton;
  skeleton.reserve(size + kXmlTextPadding);
  std::size_t from = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    skeleton.append(view.substr(from, runs[k].begin - from)).append(placeholders[k]);
    from = runs[k].end;
  }
  skeleton.append(view.substr(from));
  skeleton.append(kXmlTextPadding, '\0');
  document.Parse(skeleton.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error() || !PlaceholdersInTable(document)) return Fail(document);
  return true;
}

bool XmlSheetRows::PlaceholdersInTable(const TiXmlDocument& document) const {
  const TiXmlElement* table = FirstXmlTable(document);
  std::size_t next = 0;
  for (const TiXmlElement* e = table ? table->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
    const char* run = e->Attribute(m_marker.c_str());
    if (!run) continue;
    // Its own element: the name right after its "<", its one attribute, no
    // content, the runs in the order they were cut.
    std::size_t first = 0, last = 0;
    if (e->ValueStr() != kRow || e->FirstAttribute() != e->LastAttribute() || !e->NoChildren() ||
        !ParseRun(run, first, last) || first != next) {
      return false;
    }
    next = last + 1;
  }
  return next == m_rowEnds.size();
}

bool XmlSheetRows::Fail(TiXmlDocument& document) {
  document.Clear();
  document.ClearError();
  m_marker.clear();
  m_values.Release();
  m_cells.Release();
  m_rowEnds.clear();
  return false;
}

bool XmlSheetRows::Keep(const TiXmlElement& row) {
  bool fits = true;
  ForEachXmlCell(row, [&](std::size_t column, std::string_view text) {
    fits = fits && m_values.Append(text.data(), text.size()) &&
           m_cells.Append({static_cast<std::uint32_t>(m_values.size()), static_cast<std::uint32_t>(column)});
  });
  m_rowEnds.push_back(m_cells.size());
  return fits;
}

XmlRowPosition XmlSheetRows::First(const TiXmlDocument& document) const {
  const TiXmlElement* table = FirstXmlTable(document);
  return At(table ? table->FirstChildElement(kRow.data()) : nullptr);
}

XmlRowPosition XmlSheetRows::Next(const XmlRowPosition& position) const {
  if (!position.element) return position;
  if (position.row < position.last) return {position.element, position.row + 1, position.last};
  return At(position.element->NextSiblingElement(kRow.data()));
}

XmlRowPosition XmlSheetRows::At(const TiXmlElement* element) const {
  const char* run = element && !m_marker.empty() ? element->Attribute(m_marker.c_str()) : nullptr;
  XmlRowPosition position{element, kNotKept, kNotKept};
  if (run) ParseRun(run, position.row, position.last);  // checked by Load
  return position;
}

void XmlSheetRows::AppendValues(const XmlRowPosition& position, CStringArray& values) const {
  if (!position.element) return;
  if (position.row == kNotKept) {
    AppendXmlRowValues(*position.element, values);
    return;
  }
  const std::size_t first = values.size();
  std::size_t cell = position.row ? m_rowEnds[position.row - 1] : 0;
  std::size_t begin = cell ? m_cells[cell - 1].end : 0;
  for (; cell < m_rowEnds[position.row]; ++cell) {
    PutValue(values, first, m_cells[cell].column, {m_values.data() + begin, m_cells[cell].end - begin});
    begin = m_cells[cell].end;
  }
}

}  // namespace sheet
