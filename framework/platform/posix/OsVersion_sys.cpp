#include "framework/platform/OsVersion.h"

#include "framework/platform/Registry.h"

#include <cstdlib>
#include <string>

namespace platform {

namespace {

constexpr const char* kWindowsNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::optional<RegValue> Read(const char* name) {
    std::error_code ec;
    return RegReadValue_sys(RegRoot::LocalMachine, kWindowsNt, name, ec);
}

// "6.3" -> {6, 3}; false when it does not start with a number.
bool ParseVersion(const std::string& text, int& major, int& minor) {
    char* end = nullptr;
    const long ma = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return false;
    major = static_cast<int>(ma);
    minor = *end == '.' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
    return true;
}

} // namespace

OsVersion ReportedOsVersion_sys() {
    // The real version: the numbers of Windows 10 and later, else the text
    // that every NT holds; a registry without either reads as Windows 8.
    int major = 6, minor = 2;
    const auto majorNumber = Read("CurrentMajorVersionNumber");
    const auto minorNumber = Read("CurrentMinorVersionNumber");
    const auto text = Read("CurrentVersion");
    if (majorNumber && majorNumber->kind == RegKind::Dword) {
        major = static_cast<int>(majorNumber->number);
        minor = minorNumber && minorNumber->kind == RegKind::Dword ? static_cast<int>(minorNumber->number) : 0;
    } else if (text && text->kind == RegKind::Sz) {
        ParseVersion(text->data, major, minor);
    }
    // A program without a manifest for Windows 8.1 or later is told 6.2.
    if (major > 6 || (major == 6 && minor > 2))
        return {OsPlatform::WindowsNT, 6, 2};
    return {OsPlatform::WindowsNT, major, minor};
}

} // namespace platform
