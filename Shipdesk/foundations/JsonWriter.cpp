#include "JsonWriter.h"

#include <iterator>

namespace json {

void Writer::Write(const Array& array, std::ostream& ostr) {
  Writer writer(ostr);
  writer.Visit(array);
  ostr.flush();
}

void Writer::NewLine() { m_ostr << '\n' << std::flush; }

void Writer::Indent() {
  for (int i = 0; i < m_nTabDepth; ++i) m_ostr << '\t';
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

void Writer::WriteString(const std::string& text) {
  m_ostr << '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        m_ostr << "\\\"";
        break;
      case '\\':
        m_ostr << "\\\\";
        break;
      case '\b':
        m_ostr << "\\b";
        break;
      case '\f':
        m_ostr << "\\f";
        break;
      case '\n':
        m_ostr << "\\n";
        break;
      case '\r':
        m_ostr << "\\r";
        break;
      case '\t':
        m_ostr << "\\t";
        break;
      default:
        m_ostr << c;
        break;
    }
  }
  m_ostr << '"';
}

}  // namespace json
