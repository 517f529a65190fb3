#pragma once
// Writes a JSON document as tab-indented text: one element or member a line,
// names and values separated by " : ", strings with the escapes \" \\ \b \f
// \n \r \t and every other byte unchanged, numbers with up to 20 significant
// digits, "[]" and "{}" for empty containers. The stream is flushed once,
// after the closing bracket.

#include <ostream>
#include <string>
#include <string_view>

#include "Json.h"

namespace json {

class Writer : public ConstVisitor {
 public:
  // The document's text, without a newline after the closing bracket; flushes.
  static void Write(const Array& array, std::ostream& ostr);

  explicit Writer(std::ostream& ostr) : m_ostr(ostr) {}

  // An array written item by item (below).
  class ArrayStream;

  void Visit(const Null& null) override;
  void Visit(const Boolean& boolean) override;
  void Visit(const String& string) override;
  void Visit(const Number& number) override;
  void Visit(const Object& object) override;
  void Visit(const Array& array) override;

 private:
  void NewLine();
  void Indent();
  void WriteString(const std::string& text);
  template <typename ContainerT, typename WriteItemT>
  void WriteContainer(const ContainerT& container, char open, char close, WriteItemT writeItem);

  std::ostream& m_ostr;
  int m_nTabDepth = 0;
  std::string m_text;  // a string's escaped form, reused
};

// A JSON string, quotes included, as Writer writes it, appended to `out`.
void AppendString(std::string& out, std::string_view text);

// An array written item by item, for arrays too large to hold whole: the
// same text as Write gives for an array of the same items. Close ends it
// (and flushes); items added after that are ignored.
class Writer::ArrayStream {
 public:
  explicit ArrayStream(std::ostream& ostr);
  void Add(const Object& object);
  void Close();

 private:
  void StartItem();

  Writer m_writer;
  bool m_bEmpty = true;
  bool m_bClosed = false;
};

}  // namespace json
