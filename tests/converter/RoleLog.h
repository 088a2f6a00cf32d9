#pragma once
// Looking for messages in the day's log of a role test.
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <string>
#include <vector>

inline bool HasLine(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

inline bool AnyLineHas(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
