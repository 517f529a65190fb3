#pragma once
// One line into the host's log (NewsLog.h), from inside the component.

#include <string>

namespace newsdesk {

void NewsLog(int level, const std::string& text);

}  // namespace newsdesk
