#pragma once
// What the tests of a run look for in files: the text of whatever the run
// left (a secret must be in none of it), and a database with a damaged page.
#include "tests/support/FileBytes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace convtest {

// A file's text: the program's logs (".txt", UTF-16) decoded, anything else as it is.
inline std::string FileText(const std::filesystem::path& file) {
    if (file.extension() != ".txt")
        return testsupport::ReadBytes(file);
    std::string all;
    for (const std::string& line : testsupport::ReadLogLines(file))
        all += line + "\n";
    return all;
}

// The regular files below the folder whose text holds the text.
inline std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    if (!std::filesystem::exists(folder))
        return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && FileText(entry.path()).find(text) != std::string::npos)
            found.push_back(entry.path());
    return found;
}

// Overwrites the records of one data page in the middle of the database file.
inline void CorruptDataPage(const std::string& file) {
    constexpr long kPageSize = 8192;
    const auto pages = static_cast<long>(std::filesystem::file_size(file)) / kPageSize;
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(pages / 2 * kPageSize + 64);
    const std::string garbage(4000, '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

} // namespace convtest
