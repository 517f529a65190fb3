#pragma once
// Form and query texts ("a=1&b=2") as the services read them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// Percent escapes and "+" decoded; a broken escape stays as it is.
std::string FormDecode(std::string_view text);

class FormFields {
 public:
  explicit FormFields(std::string_view text);
  // The decoded value of the first field of that name; "" when absent.
  std::string Value(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Field names in the order sent.
  std::vector<std::string> Names() const;

 private:
  std::vector<std::pair<std::string, std::string>> m_fields;
};

}  // namespace sim
