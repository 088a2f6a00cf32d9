#pragma once
// File-name strings: quotes, trailing delimiters, parts of a name, expansion
// against the program folder, "." and ".." segments, derived names. Works on
// strings only; the style argument lets the Windows spellings be handled on
// any platform, the default is the native one.
#include "framework/platform/PathStyle.h"

#include <string>

class T_FileName {
public:
    using Style = platform::PathStyle;
    static constexpr Style kNative = platform::NativePathStyle();

    T_FileName() = delete;

    static bool QuoteIs(const std::string& cfText);
    static std::string QuoteDel(const std::string& cfText);
    static std::string QuoteIns(const std::string& cfText);

    static std::string FolderSlejIns(const std::string& cfFolder, Style style = kNative);
    static std::string FolderSlejDel(const std::string& cfFolder, Style style = kNative);

    static std::string ExtractDrive(const std::string& cfFile, Style style = kNative);
    static std::string ExtractFileFolder(const std::string& cfFile, Style style = kNative);
    static std::string ExtractFileNameExt(const std::string& cfFile, Style style = kNative);
    static std::string ExtractFileExt(const std::string& cfFile, Style style = kNative);
    static std::string ExtractFileName(const std::string& cfFile, Style style = kNative);
    static std::string ChangeFileExt(const std::string& cfFile, const std::string& cfNewExt, Style style = kNative);
    static std::string ExtractParentFolder(const std::string& cfFolder, Style style = kNative);

    // Absolute, normalised name; relative names are taken against the program folder.
    static std::string Expand(const std::string& cfFile);
    // The same against a given program folder (with trailing delimiter) and style.
    static std::string ExpandFrom(const std::string& cfFile, const std::string& programDir, Style style);
    // "." and ".." resolved; never climbs above a drive or share root.
    static std::string Norm(const std::string& cfFile, Style style = kNative);

    static std::string GetOwnDir();
    static std::string FolderTmp();

    // The suffix goes before the extension of the name part; no extension, no suffix.
    static std::string FileNameAddSuf(const std::string& cfFile, const std::string& cfSuf, Style style = kNative);
    // The suffix goes before the extension of the name part, or at its end when it has none.
    static std::string InsertBeforeExt(const std::string& cfFile, const std::string& cfSuf, Style style = kNative);
    // "_yyyymmdd_hhnnss" of now: the suffix of a kept copy.
    static std::string BackupStamp();
    static std::string FileNameNew(const std::string& cfFile, Style style = kNative);
    static std::string FileNameBackup(const std::string& cfFile, Style style = kNative);
};
