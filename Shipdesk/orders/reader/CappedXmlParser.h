#pragma once
// An expat parser whose own memory (its buffer, the names it keeps, the
// attributes and open elements of the tag at hand) is counted and capped:
// an allocation past the cap fails, and expat stops with
// XML_ERROR_NO_MEMORY. Expat keeps every element and attribute name it has
// met for the life of the parser, so without a cap a document of many
// distinct names grows it without bound.

#include <expat.h>

#include <cstddef>

namespace sheet {

class CappedXmlParser {
 public:
  // A parser with namespace processing (`separator` between a name's
  // namespace and its local part) that takes its input as UTF-8.
  CappedXmlParser(std::size_t cap, char separator);
  ~CappedXmlParser();
  CappedXmlParser(const CappedXmlParser&) = delete;
  CappedXmlParser& operator=(const CappedXmlParser&) = delete;

  // Null when it could not be made.
  XML_Parser Get() const { return m_parser; }
  // Runs fn(parser): every expat call that may allocate goes through here,
  // on the thread that uses the parser.
  template <class Fn>
  auto Call(Fn&& fn) {
    const Scope scope(&m_account);
    return fn(m_parser);
  }

  struct Account {
    std::size_t used = 0;
    std::size_t cap = 0;
  };

 private:
  struct Scope {
    explicit Scope(Account* account);
    ~Scope();
    Account* m_previous;
  };

  Account m_account;
  XML_Parser m_parser = nullptr;
};

}  // namespace sheet
