#pragma once
// Header lines "Name: value" looked up by name, ignoring the letter case of
// the name. A value is everything after the first colon, its leading blank
// included, as the callers of the HTTP functions expect.
#include <string>
#include <vector>

class THeaderList {
public:
    THeaderList() = default;
    THeaderList(std::initializer_list<std::string> lines) : lines_(lines) {}
    explicit THeaderList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    void Add(const std::string& line) { lines_.push_back(line); }
    void Clear() { lines_.clear(); }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Index of the first line of that name; -1 when none.
    int IndexOfName(const std::string& name) const;
    // The first value of that name; empty when the name is missing.
    std::string Values(const std::string& name) const;

    // The name part of a line: the text before its first colon.
    static std::string NameOf(const std::string& line);

private:
    std::vector<std::string> lines_;
};
