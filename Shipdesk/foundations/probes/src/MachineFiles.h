#pragma once
// Small reads of the kernel's attribute files, shared by both probes.

#include <optional>
#include <string>
#include <string_view>

namespace probes {

// The file's bytes (at most one page, all a sysfs attribute holds), or nothing
// when it cannot be opened or read.
std::optional<std::string> ReadMachineFile(const std::string& path);

// An attribute's text: the file's bytes without the line end the kernel adds.
std::optional<std::string> ReadAttribute(const std::string& path);

// Cuts blanks, tabs and line ends from both ends (the class library's Trim).
std::string TrimWhiteSpace(std::string_view text);

}  // namespace probes
