#include "FormFields.h"

#include <cctype>

namespace sim {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const int lower = std::tolower(static_cast<unsigned char>(c));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

std::string FormDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

FormFields::FormFields(std::string_view text) {
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    const std::size_t equals = pair.find('=');
    m_fields.emplace_back(FormDecode(pair.substr(0, equals)),
                          equals == std::string_view::npos ? std::string() : FormDecode(pair.substr(equals + 1)));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
}

std::string FormFields::Value(std::string_view name) const {
  for (const auto& [fieldName, value] : m_fields) {
    if (fieldName == name) return value;
  }
  return {};
}

bool FormFields::Has(std::string_view name) const {
  for (const auto& field : m_fields) {
    if (field.first == name) return true;
  }
  return false;
}

std::vector<std::string> FormFields::Names() const {
  std::vector<std::string> names;
  for (const auto& field : m_fields) names.push_back(field.first);
  return names;
}

}  // namespace sim
