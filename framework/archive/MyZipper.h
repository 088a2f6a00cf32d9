#pragma once
// One archive file behind add/save and extract, on libarchive. The zip mode
// (the default) handles zip archives; the other mode every format libarchive
// reads or writes, chosen by the archive's extension. Extraction refuses an
// archive with an entry that would land outside the target folder, and is all
// or nothing: every entry must be read intact (its own checksum, its recorded
// size, a zip's central directory at the end) and written whole before any
// reaches the folder, and an archive whose entries would not fit the free
// space of the folder's file system is refused before anything is written.
// A failure reads "Error while <operation> of file <entry> with archive
// <archive> = <reason>" ("... archive <archive> = ..." for one of the whole
// archive) with the reason in Russian; libarchive's and the system's own
// words go to the log.
#include "framework/platform/PathStyle.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct archive;

class TZipperError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TZipper {
public:
    // Attribute filter of AddFiles: hidden files (names starting with ".")
    // are added only with faHidden; the other bits have no meaning here.
    static constexpr int faHidden = 0x02;
    static constexpr int faAnyFile = 0x3F;

    TZipper() = default;
    TZipper(const TZipper&) = delete;
    TZipper& operator=(const TZipper&) = delete;

    // A relative name is taken in the program folder; the extension, lower
    // case with its dot, follows the name.
    void SetFilename(const std::string& name);
    const std::string& Filename() const { return FFilename; }
    const std::string& Ext() const { return FExt; }
    void SetPassword(const std::string& password) { FPassword = password; }
    const std::string& Password() const { return FPassword; }
    // Relative to the program folder, with a trailing delimiter.
    void SetBaseDir(const std::string& dir);
    const std::string& BaseDir() const { return FBaseDir; }
    // 0 stored, 1 light, 2 fastest, 3 normal, 4 maximum.
    void SetCompressionLevel(uint8_t level) { FCompressionLevel = level; }
    uint8_t CompressionLevel() const { return FCompressionLevel; }
    // False: zip mode; True: every format by its extension.
    void SetIsJclCompression(bool on) { FIsJclCompression = on; }
    bool IsJclCompression() const { return FIsJclCompression; }
    // A sub-folder of the extraction folder ("kit" or "kits/3", "/" between
    // folders) that the caller moves elsewhere on its own: the links below it
    // must stay inside it, and it must not be a link itself. Empty: the links
    // stay inside the extraction folder.
    void SetLinksWithin(const std::string& subFolder) { FLinksWithin = subFolder; }

    // Adds the files matching the mask (relative masks under BaseDir). The zip
    // mode searches sub-folders too and stores every file under its bare name.
    void AddFiles(const std::string& FileMask, int SearchAttr = faAnyFile);
    // Writes the archive (entries already in it are kept unless replaced);
    // nothing happens when no files were added.
    void Save();
    // Extracts every entry into the folder (relative: under the program folder),
    // creating it. sl, when given, receives the entry names in order. An entry
    // that would be written outside the folder, a link that leads out of it
    // (also by way of the archive's other links) or out of LinksWithin, a hard
    // link to one of its symbolic links, or entries whose recorded sizes
    // exceed the free space, refuse the whole archive before anything is
    // written; a folder made for it is removed again. The archive is opened
    // once: the checks and the writing read the same file. All or nothing: an entry that fails
    // its checksum or is cut short, one that cannot be written whole (a full
    // disk) or put in place, leaves the folder as it was; what is put in
    // place is on disk. Throws TZipperError.
    void Extract(const std::string& FolderName, std::vector<std::string>* sl = nullptr);

    // The folder names Extract refuses: in Windows style any two-character name,
    // a name starting with "\\" or "/"; in POSIX style a name starting with "//"
    // and the root itself.
    static bool ExtractFolderAllowed(const std::string& FolderName, platform::PathStyle style);

private:
    // The failure of the operation on the entry (none: on the whole archive)
    // with the user's reason; the original words, when given, are logged.
    TZipperError Fail(const char* operation, const std::string& entry, const std::string& reason,
                      const std::string& original = {}) const;
    // The same with the reason libarchive gives on the handle.
    TZipperError FailOf(const char* operation, const std::string& entry, archive* a,
                        bool encrypted = false) const;
    // Both passes read the archive open as `archive` (a descriptor), from its start.
    // Writes every entry into the folder; returns their names in order.
    std::vector<std::string> ExtractAll(const std::string& folder, int archive, bool anyFormat);
    // Checks every entry's name and links; returns the room (bytes) the
    // entries take on a file system handing out room in units of `unit`.
    int64_t CheckEntries(int archive, bool anyFormat, int64_t unit);
    void CheckRoom(const std::string& folder, int archive, bool anyFormat);

    std::string FFilename;
    std::string FPassword;
    std::string FBaseDir;
    int FFilesAdded = 0;
    std::string FExt;
    std::string FLinksWithin;
    std::vector<std::string>* Fsl = nullptr;
    uint8_t FCompressionLevel = 3;
    bool FIsJclCompression = false;
    // Files to write: entry name and source file, in the order they were added.
    std::vector<std::pair<std::string, std::string>> pending_;
};
