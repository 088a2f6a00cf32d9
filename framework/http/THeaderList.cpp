/*
 * Finds header lines by name, ignoring case, and returns the text after a line's first colon.
 */
#include "framework/http/THeaderList.h"

#include "framework/text/CaseFold.h"

std::string THeaderList::NameOf(const std::string& line) {
    const auto colon = line.find(':');
    return colon == std::string::npos ? line : line.substr(0, colon);
}

int THeaderList::IndexOfName(const std::string& name) const {
    // Lines without a colon are skipped, so a bare "Foo" never matches "Foo".
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].find(':') != std::string::npos && text::SameTextAscii(NameOf(lines_[i]), name))
            return static_cast<int>(i);
    return -1;
}

std::string THeaderList::Values(const std::string& name) const {
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const std::string& line = lines_[static_cast<size_t>(i)];
    // "X-A: 1: 2" gives " 1: 2".
    return line.substr(line.find(':') + 1);
}
