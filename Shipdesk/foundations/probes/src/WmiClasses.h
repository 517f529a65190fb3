#pragma once
// The WMI classes the system queries, read from Linux sources, and the
// conversion of one object's property to text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MachineRoots.h"
#include "platform/WinTypes.h"

namespace probes {

// One object a query returns: its properties by name; a property that is
// present without a value (WMI's null) holds nothing.
using WmiObject = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The objects of "Select * from <className>"; none for a class we do not map.
std::vector<WmiObject> SelectAll(std::string_view className, const MachineRoots& roots);

// The property as text: "NULL" when null, "" when the object has no such property.
CString VariantToString(const WmiObject& object, std::string_view propertyName);

// The processor id as Windows shows it: EDX then EAX of CPUID leaf 1.
std::string ProcessorIdText(std::uint32_t edx, std::uint32_t eax);

// WQL names do not depend on case.
bool SameWmiName(std::string_view a, std::string_view b);

}  // namespace probes
