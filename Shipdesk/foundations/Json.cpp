#include "Json.h"

#include <type_traits>

namespace json {

class UnknownElement::Imp {
 public:
  virtual ~Imp() = default;
  virtual Imp* Clone() const = 0;
  virtual bool Compare(const Imp& other) const = 0;
  virtual void Accept(ConstVisitor& visitor) const = 0;
};

// Records the visited value when it is of its own kind; the kind test of Compare.
template <typename ElementTypeT>
class UnknownElement::ConstCastVisitor_T : public ConstVisitor {
 public:
  void Visit(const Null& value) override { Record(value); }
  void Visit(const Boolean& value) override { Record(value); }
  void Visit(const String& value) override { Record(value); }
  void Visit(const Number& value) override { Record(value); }
  void Visit(const Object& value) override { Record(value); }
  void Visit(const Array& value) override { Record(value); }

  const ElementTypeT* m_element = nullptr;

 private:
  template <typename VisitedT>
  void Record(const VisitedT& value) {
    if constexpr (std::is_same_v<VisitedT, ElementTypeT>) m_element = &value;
  }
};

template <typename ElementTypeT>
class UnknownElement::Imp_T : public UnknownElement::Imp {
 public:
  explicit Imp_T(const ElementTypeT& element) : m_element(element) {}
  Imp* Clone() const override { return new Imp_T(*this); }
  bool Compare(const Imp& other) const override {
    ConstCastVisitor_T<ElementTypeT> castVisitor;
    other.Accept(castVisitor);
    return castVisitor.m_element && m_element == *castVisitor.m_element;
  }
  void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_element); }

 private:
  ElementTypeT m_element;
};

UnknownElement::UnknownElement() : m_pImp(new Imp_T<Null>(Null())) {}
UnknownElement::UnknownElement(const Null& null) : m_pImp(new Imp_T<Null>(null)) {}
UnknownElement::UnknownElement(const Object& object) : m_pImp(new Imp_T<Object>(object)) {}
UnknownElement::UnknownElement(const String& string) : m_pImp(new Imp_T<String>(string)) {}
UnknownElement::UnknownElement(const std::string& string) : m_pImp(new Imp_T<String>(String(string))) {}
UnknownElement::UnknownElement(const char* string) : UnknownElement(std::string(string ? string : "")) {}
UnknownElement::UnknownElement(const UnknownElement& other) : m_pImp(other.m_pImp->Clone()) {}

UnknownElement& UnknownElement::operator=(const UnknownElement& other) {
  if (this != &other) {
    // Clone first: the other element may live inside the value being replaced.
    Imp* const clone = other.m_pImp->Clone();
    delete m_pImp;
    m_pImp = clone;
  }
  return *this;
}

UnknownElement::~UnknownElement() { delete m_pImp; }

void UnknownElement::Accept(ConstVisitor& visitor) const { m_pImp->Accept(visitor); }

bool UnknownElement::operator==(const UnknownElement& other) const { return m_pImp->Compare(*other.m_pImp); }

Object::iterator Object::Find(const std::string& name) {
  for (auto it = m_members.begin(); it != m_members.end(); ++it) {
    if (it->name == name) return it;
  }
  return m_members.end();
}

Object::const_iterator Object::Find(const std::string& name) const {
  return const_cast<Object*>(this)->Find(name);
}

Object::iterator Object::Insert(const Member& member, iterator position) {
  if (Find(member.name) != m_members.end()) {
    throw Exception("Object member already exists: " + member.name);
  }
  return m_members.insert(position, member);
}

UnknownElement& Object::operator[](const std::string& name) {
  iterator it = Find(name);
  if (it == m_members.end()) it = m_members.insert(m_members.end(), Member(name));
  return it->element;
}

Array::iterator Array::Insert(const UnknownElement& element) {
  return m_elements.insert(m_elements.end(), element);
}

}  // namespace json
