#include "XmlSheetRows.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "platform/XmlGuard.h"

namespace sheet {
namespace {

constexpr std::string_view kRow = "Row";
constexpr std::size_t kNone = std::string_view::npos;

// The value of an XML cell: the text of its first child element, when that
// element's first child is text; else empty.
CString XmlCellText(const TiXmlElement& cell) {
  const TiXmlElement* data = cell.FirstChildElement();
  if (!data) return {};
  const TiXmlNode* child = data->FirstChild();
  return child && child->ToText() ? CString(child->Value()) : CString();
}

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
// every use of it in the skeleton is a placeholder's.
std::string UnusedName(std::string_view text) {
  std::string name = "shipdeskRow";
  while (text.find(name) != kNone) name += 'x';
  return name;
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
  for (const TiXmlElement* cell = row.FirstChildElement(); cell; cell = cell->NextSiblingElement()) {
    // Excel leaves empty cells out and gives the next one its column: the
    // gap is filled, so every value stays under its own column name.
    const std::size_t column = static_cast<std::size_t>(XmlCellIndex(*cell));
    while (column > 0 && values.size() - first < column - 1) values.emplace_back();
    values.push_back(XmlCellText(*cell));
  }
}

bool XmlSheetRows::Load(const char* text, TiXmlDocument& document) {
  Fail(document);
  const std::string_view view(text);
  const std::size_t content = FirstTableContent(view);
  if (content == kNone) return false;
  m_marker = UnusedName(view);
  m_values.reserve(view.size());  // values are never longer than their markup; untouched room costs nothing

  // The table's content the way TinyXML reads an element's: text up to the
  // next "<", then a node; "</" ends it. Every element is parsed by TinyXML
  // on its own, which also says where it ends; other nodes are stepped over
  // as the gate's tokenizer sees them.
  std::vector<std::pair<std::size_t, std::size_t>> rows;  // [begin, end) of each Row in `view`
  CStringArray values;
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
    if (!end) return Fail(document);  // the whole parse says what this document is
    const std::size_t endAt = static_cast<std::size_t>(end - view.data());
    if (element.ValueStr() == kRow) {
      rows.emplace_back(at, endAt);
      values.clear();
      AppendXmlRowValues(element, values);
      Keep(values);
    }
    at = endAt;
  }
  if (rows.empty()) return Fail(document);

  std::size_t kept = view.size();
  for (const auto& [begin, end] : rows) kept -= end - begin;
  std::string skeleton;
  skeleton.reserve(kept + rows.size() * (m_marker.size() + 24));
  std::size_t from = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    skeleton.append(view.substr(from, rows[k].first - from));
    skeleton.append("<Row ").append(m_marker).append("=\"").append(std::to_string(k)).append("\"/>");
    from = rows[k].second;
  }
  skeleton.append(view.substr(from));
  document.Parse(skeleton.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error() || !PlaceholdersInTable(document, rows.size())) return Fail(document);
  return true;
}

bool XmlSheetRows::PlaceholdersInTable(const TiXmlDocument& document, std::size_t count) const {
  const TiXmlElement* table = FirstXmlTable(document);
  std::size_t next = 0;
  for (const TiXmlElement* e = table ? table->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
    const char* index = e->Attribute(m_marker.c_str());
    if (!index) continue;
    // Its own element: the name right after its "<", its one attribute, no
    // content, in the order the rows were cut.
    if (e->ValueStr() != kRow || e->FirstAttribute() != e->LastAttribute() || !e->NoChildren() ||
        std::to_string(next) != index) {
      return false;
    }
    ++next;
  }
  return next == count;
}

bool XmlSheetRows::Fail(TiXmlDocument& document) {
  document.Clear();
  document.ClearError();
  m_marker.clear();
  m_values.clear();
  m_valueEnds.clear();
  m_rowEnds.clear();
  return false;
}

void XmlSheetRows::Keep(const CStringArray& values) {
  for (const CString& value : values) {
    m_values += value;
    m_valueEnds.push_back(static_cast<std::uint32_t>(m_values.size()));
  }
  m_rowEnds.push_back(m_valueEnds.size());
}

void XmlSheetRows::AppendValues(const TiXmlElement& row, CStringArray& values) const {
  const char* index = m_marker.empty() ? nullptr : row.Attribute(m_marker.c_str());
  if (!index) {
    AppendXmlRowValues(row, values);
    return;
  }
  const std::size_t k = std::stoul(index);  // checked by Load
  std::size_t value = k ? m_rowEnds[k - 1] : 0;
  std::size_t begin = value ? m_valueEnds[value - 1] : 0;
  for (; value < m_rowEnds[k]; ++value) {
    values.emplace_back(m_values, begin, m_valueEnds[value] - begin);
    begin = m_valueEnds[value];
  }
}

}  // namespace sheet
