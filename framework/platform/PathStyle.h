#pragma once
// The two spellings of file names the program knows: Windows (backslash,
// "X:" drives, "\\server\share") and POSIX ("/", no drive). Path building
// goes through T_FileName with a style; the build itself uses NativePathStyle().
#include <string>
#include <string_view>

namespace platform {

enum class PathStyle { Windows, Posix };

constexpr PathStyle NativePathStyle() {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

constexpr char PathDelimiter(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

// Index of the last character that ends the folder part of a name: a
// delimiter, or on Windows also a drive's colon; npos when there is none.
constexpr std::string_view::size_type LastFolderEnd(std::string_view path, PathStyle style) {
    return style == PathStyle::Windows ? path.find_last_of("\\:") : path.find_last_of('/');
}

// The folder part with its final delimiter ("" when the name has none).
inline std::string FolderPart(std::string_view path, PathStyle style) {
    const auto i = LastFolderEnd(path, style);
    return i == std::string_view::npos ? std::string() : std::string(path.substr(0, i + 1));
}

// What follows the folder part: the file's name with its extension.
inline std::string NamePart(std::string_view path, PathStyle style) {
    const auto i = LastFolderEnd(path, style);
    return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

} // namespace platform
