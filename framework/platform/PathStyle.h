#pragma once
// The two spellings of file names the program knows: Windows (backslash,
// "X:" drives, "\\server\share") and POSIX ("/", no drive). Path building
// goes through T_FileName with a style; the build itself uses NativePathStyle().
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

} // namespace platform
