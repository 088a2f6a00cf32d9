#pragma once
// What the unpack tests look at and feed: the names below a folder, and
// bytes no compression makes smaller.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Every name below dir (relative to it), sorted; none when dir is missing.
inline std::vector<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        out.push_back(std::filesystem::relative(it->path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Bytes that neither deflate nor a sparse file makes smaller.
inline std::string Noise(size_t size) {
    std::string noise(size, '\0');
    uint32_t x = 12345;
    for (char& c : noise)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    return noise;
}
