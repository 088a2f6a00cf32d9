#pragma once
// The day's log of a role test as messages: without time stamp and thread tag.
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> LogMessagesOf(const std::string& dayFile) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(dayFile))
        return out;
    for (const std::string& line : testsupport::ReadLogLines(dayFile)) {
        const size_t tag = line.find("] ");
        out.push_back(tag == std::string::npos ? line : line.substr(tag + 2));
    }
    return out;
}

inline bool HasLine(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

inline bool AnyLineHas(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}
