#include "JsonWriter.h"

#include <iterator>

namespace json {

void Writer::Write(const Array& array, std::ostream& ostr) {
  Writer writer(ostr);
  writer.Visit(array);
  ostr.flush();
}

// Line ends are not flushed one by one: a file stream would make a system call
// for every line. Write flushes the whole text once at its end.
void Writer::NewLine() { m_ostr.put('\n'); }

void Writer::Indent() {
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  for (int left = m_nTabDepth; left > 0; left -= 16) m_ostr.write(kTabs, left < 16 ? left : 16);
}

// Arrays and objects share the layout: "[]" or "{}" when empty, otherwise one
// item a line, one tab deeper, a comma after each but the last.
template <typename ContainerT, typename WriteItemT>
void Writer::WriteContainer(const ContainerT& container, char open, char close, WriteItemT writeItem) {
  if (container.Empty()) {
    m_ostr << open << close;
    return;
  }
  m_ostr << open;
  NewLine();
  ++m_nTabDepth;
  for (auto it = container.Begin(); it != container.End(); ++it) {
    Indent();
    writeItem(*it);
    if (std::next(it) != container.End()) m_ostr << ',';
    NewLine();
  }
  --m_nTabDepth;
  Indent();
  m_ostr << close;
}

Writer::ArrayStream::ArrayStream(std::ostream& ostr) : m_writer(ostr) {
  m_writer.m_ostr << '[';
  m_writer.m_nTabDepth = 1;
}

// The layout of WriteContainer, with the separator written before an item.
void Writer::ArrayStream::StartItem() {
  m_writer.m_ostr << (m_bEmpty ? "" : ",");
  m_writer.NewLine();
  m_writer.Indent();
  m_bEmpty = false;
}

void Writer::ArrayStream::Add(const Object& object) {
  if (m_bClosed) return;
  StartItem();
  m_writer.Visit(object);
}

void Writer::ArrayStream::Close() {
  if (m_bClosed) return;
  m_bClosed = true;
  if (!m_bEmpty) m_writer.NewLine();
  m_writer.m_ostr << ']';
  m_writer.m_ostr.flush();
}

void Writer::Visit(const Array& array) {
  WriteContainer(array, '[', ']', [this](const UnknownElement& element) { element.Accept(*this); });
}

void Writer::Visit(const Object& object) {
  WriteContainer(object, '{', '}', [this](const Object::Member& member) {
    WriteString(member.name);
    m_ostr << " : ";
    member.element.Accept(*this);
  });
}

void Writer::Visit(const Number& number) {
  // General format with 20 significant digits, whatever the caller's stream
  // was set to; its settings are restored afterwards.
  const std::ios::fmtflags flags = m_ostr.flags();
  const std::streamsize precision = m_ostr.precision(20);
  m_ostr.unsetf(std::ios::floatfield);
  m_ostr << number.Value();
  m_ostr.flags(flags);
  m_ostr.precision(precision);
}

void Writer::Visit(const Boolean& boolean) { m_ostr << (boolean.Value() ? "true" : "false"); }

void Writer::Visit(const String& string) { WriteString(string.Value()); }

void Writer::Visit(const Null&) { m_ostr << "null"; }

namespace {

// The escaped form of a byte, or null for a byte written as it is.
const char* EscapeOf(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

}  // namespace

void Writer::WriteString(const std::string& text) {
  m_text.clear();
  AppendString(m_text, text);
  m_ostr.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
}

void AppendString(std::string& out, std::string_view text) {
  out.push_back('"');
  // Runs of bytes that need no escape go out in one append.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const char* escaped = EscapeOf(text[i])) {
      out.append(text.data() + run, i - run);
      out.append(escaped, 2);
      run = i + 1;
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

}  // namespace json
