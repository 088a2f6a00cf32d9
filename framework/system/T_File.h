#pragma once
// File and folder operations of the framework: size, date and existence,
// deletion, folder creation and removal, copy and rename that never replace
// an existing file, whole-file text, the 866 code-page carrying of command
// files, CRC-32, network shares. Failures are logged and reported as False,
// -1 or 0; only ReadText lets a read error reach the caller.
#include "framework/text/CodePage.h"
#include "framework/text/DateTime.h"

#include <cstdint>
#include <string>

class T_File {
public:
    T_File() = delete;

    // -1 for a missing file.
    static int64_t FileSize(const std::string& cfFile);
    // Last write, local time, at the two-second steps of DOS dates; 0 when missing.
    static text::DateTime FileDTTM(const std::string& cfFile);
    // An existing file, not a folder; a link counts when its target exists.
    static bool FileExists(const std::string& cfFile);
    // True for a missing file; a link is removed, not its target. A file that
    // another process holds locked (a database a server has open) stays:
    // False, and a warning names the processes that have it open.
    static bool FileDelete(const std::string& cfFile);

    static bool FolderExists(const std::string& cfFolder);
    // True for an empty name; else creates the folder with its parents.
    static bool FolderCreate(const std::string& cfFolder);
    // Deletes the folder with its contents, never following links. Refuses
    // (False, with a warning) an empty name, a root, the machine root, the
    // program folder and every folder above it; otherwise True.
    static bool FolderDelete(const std::string& cfFolder);

    // Never replace an existing target; a source that another process holds
    // locked is refused as the Windows build's copy would fail on it, and the
    // log names the processes that have it open.
    static bool FileCopy(const std::string& cfFileS, const std::string& cfFileT);
    // FileCopy of a working copy that nothing needs after a power failure:
    // the same rules and log lines, the copy not flushed to disk.
    static bool FileCopyScratch(const std::string& cfFileS, const std::string& cfFileT);
    static bool FileRename(const std::string& cfFileOld, const std::string& cfFileNew);
    // Puts a name back: FileRename's rule and log lines (under
    // "T_File.RestoreName"), but a file that another process holds open is
    // renamed all the same, its holders logged first (an Info line). Undoing
    // a rename must not depend on who attached meanwhile, and it only moves
    // the name: the holder keeps the same file under the name it gets back.
    // Never replaces an existing target, and never copies: within one file
    // system only (a held file copied would be torn).
    static bool RestoreName(const std::string& cfFrom, const std::string& cfTo);
    // Who holds the file, for a line that says why it was not moved:
    // "открыт другой программой: /usr/sbin/firebird (процесс 1234)".
    static std::string HeldBy(const std::string& cfFile);

    // The real system folder of 64-bit Windows; here the plain operations.
    static bool FileExistsSystem32(const std::string& cfFile);
    static bool FileDeleteSystem32(const std::string& cfFile);
    static bool FileCopySystem32(const std::string& cfFileS, const std::string& cfFileT);

    // The text and CR LF in the system's ANSI code page, replacing the file.
    static bool WriteText(const std::string& cfStr, const std::string& cfFileName);
    // Every line followed by CR LF; "" for a missing file; throws
    // std::system_error when the file exists but cannot be read.
    static std::string ReadText(const std::string& cfFileName);

    // The 866 form carried in a text whose ANSI encoding is the 866 bytes, and
    // back. With the system's code pages (UTF-8 both here) the text is unchanged;
    // the Windows build's pages are 1251 and 866.
    static std::string ConvertWinToDos(const std::string& cfText);
    static std::string ConvertDosToWin(const std::string& cfText);
    static std::string ConvertWinToDos(const std::string& cfText, text::CodePage ansi, text::CodePage oem);
    static std::string ConvertDosToWin(const std::string& cfText, text::CodePage ansi, text::CodePage oem);

    // CRC-32 of the file's bytes (zlib's); 0 when it cannot be read.
    static uint32_t FileHash(const std::string& cfFile);

    // Windows network shares; this platform has none: ERROR_NOT_SUPPORTED (50).
    static int FolderShareConnect(const std::string& cfDrive, const std::string& cfRemotePath,
                                  const std::string& cfUserName, const std::string& cfPassword);
    static int FolderShareDisconnect(const std::string& cfDrive);
};
