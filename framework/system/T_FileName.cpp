/*
 * Manipulates file-name strings without touching the disk. It strips and adds quotes, adds and
 * drops trailing delimiters, splits names into drive, folder, name and extension, and expands
 * relative names against the program folder before normalising them. The Style argument chooses
 * the delimiter, so backslash names and drive or share prefixes are recognised only under
 * Style::Windows; under the POSIX style ExtractDrive always returns "". Expand goes through
 * ExpandFrom and then Norm, and the suffix helpers all build on ExtractFileExt.
 */
#include "framework/system/T_FileName.h"

#include "framework/log/FuncsLog.h"
#include "framework/text/DateTime.h"
#include "framework/text/TextUtils.h"

namespace {

using Style = platform::PathStyle;

// Each style has one delimiter: under Windows style '/' is an ordinary character, and under POSIX
// style '\\' is.
bool IsDelimiter(char c, Style style) { return style == Style::Windows ? c == '\\' : c == '/'; }

bool EndsWithDelimiter(const std::string& s, Style style) { return !s.empty() && IsDelimiter(s.back(), style); }

// A head that names a drive or share root ("C:\", "\\srv\share\") or the POSIX root.
bool IsRoot(const std::string& head, Style style) {
    // For example, under Windows style "C:\" and "\\srv\share\" are roots, but "C:\dir\" is not,
    // because its drive part "C:" differs from "C:\dir". A lone delimiter is a root in either
    // style.
    if (!EndsWithDelimiter(head, style))
        return false;
    const std::string body = head.substr(0, head.size() - 1);
    if (body.empty())
        return true;
    return style == Style::Windows && T_FileName::ExtractDrive(body, style) == body;
}

} // namespace

bool T_FileName::QuoteIs(const std::string& cfText) {
    // Trimmed first, so surrounding spaces do not matter. A single '"' is too short to count.
    const std::string t = text::Trim(cfText);
    return t.size() >= 2 && t.front() == '"' && t.back() == '"';
}

std::string T_FileName::QuoteDel(const std::string& cfText) {
    if (!QuoteIs(cfText))
        return cfText;
    const std::string t = text::Trim(cfText);
    return t.substr(1, t.size() - 2);
}

std::string T_FileName::QuoteIns(const std::string& cfText) { return QuoteIs(cfText) ? cfText : '"' + cfText + '"'; }

std::string T_FileName::FolderSlejIns(const std::string& cfFolder, Style style) {
    // An empty folder stays empty rather than becoming a bare delimiter, so a name built on it
    // stays relative.
    if (cfFolder.empty())
        return {};
    std::string s = QuoteDel(cfFolder);
    if (!EndsWithDelimiter(s, style))
        s += platform::PathDelimiter(style);
    return s;
}

std::string T_FileName::FolderSlejDel(const std::string& cfFolder, Style style) {
    std::string s = QuoteDel(cfFolder);
    // Only one delimiter is dropped: "/" becomes "" and "a//" becomes "a/".
    if (EndsWithDelimiter(s, style))
        s.pop_back();
    return s;
}

std::string T_FileName::ExtractDrive(const std::string& cfFile, Style style) {
    if (style != Style::Windows)
        return {};
    // For example, "C:\x" gives "C:", "\\srv\share\x" gives "\\srv\share", and "\\srv" or
    // "\\srv\share" gives the whole text. Any text whose second character is ':' counts as having
    // a drive.
    if (cfFile.size() >= 2 && cfFile[1] == ':')
        return cfFile.substr(0, 2);
    if (cfFile.size() >= 2 && cfFile[0] == '\\' && cfFile[1] == '\\') {
        const auto server = cfFile.find('\\', 2);
        if (server == std::string::npos)
            return cfFile;
        const auto share = cfFile.find('\\', server + 1);
        return share == std::string::npos ? cfFile : cfFile.substr(0, share);
    }
    return {};
}

std::string T_FileName::ExtractFileFolder(const std::string& cfFile, Style style) {
    return platform::FolderPart(cfFile, style);
}

std::string T_FileName::ExtractFileNameExt(const std::string& cfFile, Style style) {
    return platform::NamePart(cfFile, style);
}

std::string T_FileName::ExtractFileExt(const std::string& cfFile, Style style) {
    const std::string name = ExtractFileNameExt(cfFile, style);
    // The dot is searched in the name part and kept in the result. For example, ".profile" has the
    // extension ".profile" and an empty name.
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string T_FileName::ExtractFileName(const std::string& cfFile, Style style) {
    const std::string name = ExtractFileNameExt(cfFile, style);
    return name.substr(0, name.size() - ExtractFileExt(cfFile, style).size());
}

std::string T_FileName::ChangeFileExt(const std::string& cfFile, const std::string& cfNewExt, Style style) {
    const std::string ext = ExtractFileExt(cfFile, style);
    // The extension is a suffix of cfFile, so cutting its length off the end is exact. With no
    // extension, cfNewExt is simply appended.
    return cfFile.substr(0, cfFile.size() - ext.size()) + cfNewExt;
}

std::string T_FileName::ExtractParentFolder(const std::string& cfFolder, Style style) {
    // The trailing delimiter is dropped first, so the folder itself is taken as the name part and
    // the folder above it is returned.
    return ExtractFileFolder(FolderSlejDel(cfFolder, style), style);
}

std::string T_FileName::Expand(const std::string& cfFile) { return ExpandFrom(cfFile, GetOwnDir(), kNative); }

std::string T_FileName::ExpandFrom(const std::string& cfFile, const std::string& programDir, Style style) {
    std::string s = QuoteDel(cfFile);
    // A name with a drive or share is already absolute. A leading delimiter gets only the program
    // folder's drive, which is empty under POSIX style, so "/etc" stays "/etc". Anything else is
    // appended to programDir, which must end with a delimiter.
    if (ExtractDrive(s, style).empty()) {
        if (!s.empty() && IsDelimiter(s[0], style))
            s = ExtractDrive(programDir, style) + s;
        else
            s = programDir + s;
    }
    return Norm(s, style);
}

std::string T_FileName::Norm(const std::string& cfFile, Style style) {
    const char d = platform::PathDelimiter(style);
    const std::string here = std::string(1, d) + "." + d; // "\.\"
    const std::string up = std::string("..") + d;         // "..\"
    std::string s = QuoteDel(cfFile);
    // A trailing ".." gets a delimiter, so the loop below handles it like any other ".." segment.
    if (s.ends_with(".."))
        s += d;
    // Searching again after each replacement also collapses runs such as "\.\.\" one step at a
    // time.
    for (auto i = s.find(here); i != std::string::npos; i = s.find(here))
        s.replace(i, here.size(), 1, d);
    if (s.starts_with(std::string(".") + d))
        s.erase(0, 2);
    // Each pass resolves the first "..". For example, "C:\a\b\..\c" has head "C:\a\b\" and tail
    // "c", and the head is replaced by its folder part. A ".." at the very start, or right after a
    // lone leading delimiter, ends the loop and is left unresolved.
    for (auto i = s.find(up); i != std::string::npos; i = s.find(up)) {
        std::string head = s.substr(0, i);
        const std::string tail = s.substr(i + up.size());
        if (head.empty() || head == std::string(1, d))
            break;
        if (!IsRoot(head, style))
            head = ExtractFileFolder(FolderSlejDel(head, style), style);
        s = head + tail; // at a root the ".." is dropped: there is nothing above it
    }
    return s;
}

std::string T_FileName::GetOwnDir() { return GetProgramDir(); }

std::string T_FileName::FolderTmp() { return GetOwnDir() + "Temp" + platform::PathDelimiter(kNative); }

std::string T_FileName::FileNameAddSuf(const std::string& cfFile, const std::string& cfSuf, Style style) {
    // With no extension the name comes back unchanged, so "Makefile" gets no suffix.
    return ExtractFileExt(cfFile, style).empty() ? cfFile : InsertBeforeExt(cfFile, cfSuf, style);
}

std::string T_FileName::InsertBeforeExt(const std::string& cfFile, const std::string& cfSuf, Style style) {
    const std::string ext = ExtractFileExt(cfFile, style);
    return cfFile.substr(0, cfFile.size() - ext.size()) + cfSuf + ext;
}

// Read from the clock on each call, so two backups made in the same second get the same suffix.
std::string T_FileName::BackupStamp() { return "_" + text::FormatDateTime("yyyymmdd_hhnnss", text::Now()); }

std::string T_FileName::FileNameNew(const std::string& cfFile, Style style) {
    return FileNameAddSuf(cfFile, "_new", style);
}

// The FileNameAddSuf rule applies: only names with an extension get a backup suffix.
std::string T_FileName::FileNameBackup(const std::string& cfFile, Style style) {
    return FileNameAddSuf(cfFile, BackupStamp(), style);
}
