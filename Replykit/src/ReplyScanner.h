#pragma once
// Reads a reply document of the form in docs/replykit.md: one root element
// `reply` whose children are flat text elements. Iterative and bounded by the
// input: no recursion, so no input can exhaust the stack.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace replykit {

struct ReplyFields {
  std::vector<std::pair<std::string, std::string>> fields;  // document order

  // The text of the first child of that name; nullopt when there is none.
  std::optional<std::string> First(std::string_view name) const;
};

// nullopt when the text is not a reply document.
std::optional<ReplyFields> ScanReply(std::string_view text);

}  // namespace replykit
