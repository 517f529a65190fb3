#pragma once
// A write-only JSON document model: an element holds null, an object or a
// string; objects keep their members in insertion order. JsonWriter.h turns an
// array of elements into text. All text is bytes in the caller's code page.

#include <deque>
#include <list>
#include <stdexcept>
#include <string>

namespace json {

class Object;
class Array;
class ConstVisitor;

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class Null {
 public:
  bool operator==(const Null&) const { return true; }
};

template <typename DataTypeT>
class TrivialType_T {
 public:
  TrivialType_T(const DataTypeT& value = DataTypeT()) : m_value(value) {}
  const DataTypeT& Value() const { return m_value; }
  DataTypeT& Value() { return m_value; }
  bool operator==(const TrivialType_T& other) const { return m_value == other.m_value; }

 private:
  DataTypeT m_value;
};

using String = TrivialType_T<std::string>;
// Numbers and booleans exist for the writer only; no element holds one.
using Number = TrivialType_T<double>;
using Boolean = TrivialType_T<bool>;

class UnknownElement {
 public:
  UnknownElement();  // null
  UnknownElement(const Null& null);
  UnknownElement(const Object& object);
  UnknownElement(const String& string);
  UnknownElement(const std::string& string);
  UnknownElement(const char* string);
  UnknownElement(const UnknownElement& other);
  UnknownElement& operator=(const UnknownElement& other);
  ~UnknownElement();

  void Accept(ConstVisitor& visitor) const;
  // Same kind and equal value (objects: equal members in the same order).
  bool operator==(const UnknownElement& other) const;

 private:
  class Imp;
  template <typename ElementTypeT>
  class Imp_T;
  template <typename ElementTypeT>
  class ConstCastVisitor_T;

  Imp* m_pImp;
};

class Object {
 public:
  struct Member {
    Member(const std::string& name = std::string(), const UnknownElement& element = UnknownElement())
        : name(name), element(element) {}
    bool operator==(const Member& other) const { return name == other.name && element == other.element; }

    std::string name;
    UnknownElement element;
  };

  using Members = std::list<Member>;
  using iterator = Members::iterator;
  using const_iterator = Members::const_iterator;

  iterator Begin() { return m_members.begin(); }
  iterator End() { return m_members.end(); }
  const_iterator Begin() const { return m_members.begin(); }
  const_iterator End() const { return m_members.end(); }
  size_t Size() const { return m_members.size(); }
  bool Empty() const { return m_members.empty(); }

  iterator Find(const std::string& name);
  const_iterator Find(const std::string& name) const;
  // Throws Exception when a member of that name exists; the object is unchanged.
  iterator Insert(const Member& member, iterator position);
  // The member's element; a missing name is appended with a null element.
  UnknownElement& operator[](const std::string& name);

  bool operator==(const Object& other) const { return m_members == other.m_members; }

 private:
  Members m_members;
};

class Array {
 public:
  using Elements = std::deque<UnknownElement>;
  using iterator = Elements::iterator;
  using const_iterator = Elements::const_iterator;

  iterator Begin() { return m_elements.begin(); }
  iterator End() { return m_elements.end(); }
  const_iterator Begin() const { return m_elements.begin(); }
  const_iterator End() const { return m_elements.end(); }
  size_t Size() const { return m_elements.size(); }
  bool Empty() const { return m_elements.empty(); }

  // Appends a copy at the end.
  iterator Insert(const UnknownElement& element);

  bool operator==(const Array& other) const { return m_elements == other.m_elements; }

 private:
  Elements m_elements;
};

class ConstVisitor {
 public:
  virtual ~ConstVisitor() = default;
  virtual void Visit(const Null& null) = 0;
  virtual void Visit(const Boolean& boolean) = 0;
  virtual void Visit(const String& string) = 0;
  virtual void Visit(const Number& number) = 0;
  virtual void Visit(const Object& object) = 0;
  virtual void Visit(const Array& array) = 0;
};

}  // namespace json
