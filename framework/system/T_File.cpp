/*
 * Implements the framework's file and folder operations on POSIX. Existence, size and date come
 * from stat. Deletion and the copy/rename family first ask platform::FileHeldByOther whether
 * another process holds the file, and every refusal or failure is logged and reported as false.
 * FileCopy, FileCopyScratch, FileRename and RestoreName all pass through TransferFile, which
 * checks source and target in a fixed order and then runs a platform operation that never replaces
 * a target. FolderDelete normalises and resolves the folder before checking it against the roots
 * and the program folder, so the path it checks is the path it removes.
 */
#include "framework/system/T_File.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileHolders.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/MachineRoot.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Both share functions return this value without looking at their arguments.
constexpr int kErrorNotSupported = 50; // the Windows code callers of the share functions know

// The words of the shared copy/rename rule.
struct Transfer {
    const char* method; // "FileCopy"
    const char* noun;   // "Копирование"
    const char* done;   // "копирование"
    const char* failed; // "копировании"
};
// kRestoreName uses the same words as kRename and differs only in the method name, so its lines
// read as a rename logged under "T_File.RestoreName".
constexpr Transfer kCopy{"FileCopy", "Копирование", "копирование", "копировании"};
constexpr Transfer kRename{"FileRename", "Переименование", "переименование", "переименовании"};
constexpr Transfer kRestoreName{"RestoreName", "Переименование", "переименование", "переименовании"};

// A source that another process holds: refused, as Windows refuses a file a
// server has open, or renamed all the same when only a name goes back.
enum class WhenHeld { Refuse, Rename };

} // namespace

// Builds the reason from platform::FileHolders, joining the holders with ", ". For example, two
// holders give "открыт другими программами: /a (процесс 10), /b (процесс 11)". An empty holder
// list still yields a text that says the file is held, only by an unknown program.
std::string T_File::HeldBy(const std::string& file) {
    const std::vector<platform::FileHolder> holders = platform::FileHolders(file);
    if (holders.empty())
        return "открыт другой программой, ее не удалось определить";
    std::string list;
    for (const platform::FileHolder& h : holders)
        list += (list.empty() ? "" : ", ") + (h.exe.empty() ? "" : text::OneLine(h.exe) + " ") + "(процесс " +
                std::to_string(h.pid) + ")";
    return (holders.size() == 1 ? "открыт другой программой: " : "открыт другими программами: ") + list;
}

namespace {

// The refusals come in this order: empty source, empty target, missing source, existing target
// name. Each is logged as a Warning and returns false before op runs. op takes source, target and
// an error_code, and returns whether it succeeded.
template <class Op>
bool TransferFile(const Transfer& t, const std::string& source, const std::string& target, WhenHeld whenHeld, Op op) {
    const std::string head = std::string("T_File.") + t.method + ": ";
    const std::string warn = "Warning: " + head + t.noun;
    if (source.empty()) {
        WriteLog(warn + " отклонено, так как не задан исходный файл.");
        return false;
    }
    if (target.empty()) {
        WriteLog(warn + " " + source + " отклонено, так как не задан результирующий файл.");
        return false;
    }
    const std::string pair = " " + source + " в " + target;
    if (!T_File::FileExists(source)) {
        WriteLog(warn + pair + " отклонено, так как не существует исходный файл " + source);
        return false;
    }
    // Checked even though op never replaces a target, so an occupied target is reported as such
    // and not as a generic op failure.
    if (platform::NameExists(target)) {
        WriteLog(warn + pair + " отклонено, так как файл " + target + " уже существует.");
        return false;
    }
    // Windows refuses to copy or move a file that a server holds open; here
    // Firebird's flock on an attached database says the same.
    std::error_code ec;
    // Asked once, before op runs. With WhenHeld::Rename the holders are only logged at Info level
    // and op still runs.
    const bool held = platform::FileHeldByOther(source);
    if (held && whenHeld == WhenHeld::Rename)
        WriteLog("Info: " + head + "Файл " + source + " " + T_File::HeldBy(source));
    const bool refused = held && whenHeld == WhenHeld::Refuse;
    // When refused, op is skipped and ec stays empty. This is why the reason line below tests
    // refused on its own and does not rely on ec.
    if (!refused && op(source, target, ec)) {
        WriteLog("Info: " + head + "Успешно выполнено " + t.done + pair);
        return true;
    }
    // Why it failed, before the outcome's own line: who holds the file when
    // that was it (the copy's own lock finds a holder that came meanwhile).
    if (refused || ec == std::errc::resource_unavailable_try_again)
        WriteLog("Error: " + head + "Файл " + source + " " + T_File::HeldBy(source));
    else if (ec)
        WriteLog("Error: " + head + ec.message());
    // This line always comes last on failure, after any reason line.
    WriteLog("Error: " + head + "Ошибка при " + t.failed + pair);
    return false;
}

// The folder's parent resolved, the last name kept as it is: a link there is
// the link itself, never its target.
std::string RealFolder(const std::string& path) {
    const fs::path p(path);
    if (!p.has_filename())
        return p.string();
    std::error_code ec;
    // Only the parent is resolved. For example, "/data/link", where /data links to /mnt/d, gives
    // "/mnt/d/link", so a link named for deletion is removed as a link. If the parent cannot be
    // resolved, it is used as written.
    const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
    return ((ec ? p.parent_path() : parent) / p.filename()).string();
}

// "." and ".." resolved by name, as Windows does, and no trailing delimiter;
// what is checked is then exactly what is deleted.
std::string NormalFolder(const std::string& path) {
    // For example, "/opt/app/./data/../tmp//" gives "/opt/app/tmp": lexically_normal leaves one
    // trailing '/', and the loop drops it. "/" stays "/" because the loop keeps at least one
    // character.
    std::string s = fs::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool SameOrBelow(const std::string& inner, const std::string& outer) {
    // Compares whole segments: "/opt/app" is below "/opt" but not below "/op". "/" is the one
    // outer that already ends in '/', so it gets no second delimiter.
    return inner == outer || inner.starts_with(outer == "/" ? outer : outer + "/");
}

std::string RealDir(const std::string& dir) {
    std::error_code ec;
    std::string s = fs::weakly_canonical(fs::path(T_FileName::FolderSlejDel(dir)), ec).string();
    // A failed or empty resolution falls back to "/".
    return ec || s.empty() ? "/" : s;
}

} // namespace

// stat follows links. A folder or device gives 0 rather than -1; only a stat failure gives -1.
int64_t T_File::FileSize(const std::string& cfFile) {
    struct stat st {};
    if (::stat(cfFile.c_str(), &st) != 0)
        return -1;
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

text::DateTime T_File::FileDTTM(const std::string& cfFile) {
    struct stat st {};
    if (::stat(cfFile.c_str(), &st) != 0)
        return {};
    std::tm tm{};
    if (::localtime_r(&st.st_mtime, &tm) == nullptr)
        return {};
    text::DateTimeParts p;
    p.year = tm.tm_year + 1900;
    // For example, an mtime of zero (1970) gives the empty value rather than a date.
    if (p.year < 1980 || p.year > 2107) // outside what a DOS date can hold
        return {};
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    // Clearing the low bit rounds down to an even second, so 12:34:57 becomes 12:34:56.
    p.second = tm.tm_sec & ~1;
    return text::EncodeDateTime(p);
}

bool T_File::FileExists(const std::string& cfFile) {
    struct stat st {};
    // Because stat follows links, a dangling link or an unreachable path counts as missing.
    // Anything other than a folder, including a pipe or device, counts as a file.
    return !cfFile.empty() && ::stat(cfFile.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool T_File::FileDelete(const std::string& cfFile) {
    try {
        // A missing file counts as deleted, so deleting twice is harmless.
        if (!FileExists(cfFile))
            return true;
        // POSIX has no read-only attribute that stops deletion; a held database
        // is what Windows would refuse.
        if (platform::FileHeldByOther(cfFile)) {
            WriteLog("Warning: T_File.FileDelete: Удаление " + cfFile + " отклонено, так как файл " + HeldBy(cfFile));
            return false;
        }
        // A failing unlink returns false without a log line of its own.
        return ::unlink(cfFile.c_str()) == 0;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_File.FileDelete: ") + e.what());
        return false;
    }
}

bool T_File::FolderExists(const std::string& cfFolder) {
    struct stat st {};
    // The name is expanded against the program folder, so a relative folder is looked up there and
    // not in the current directory.
    const std::string name = T_FileName::Expand(cfFolder);
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool T_File::FolderCreate(const std::string& cfFolder) {
    if (cfFolder.empty())
        return true;
    std::error_code ec;
    // Errors are ignored. The result comes from checking afterwards, so a folder that already
    // existed also gives true.
    fs::create_directories(T_FileName::Expand(cfFolder), ec);
    return FolderExists(cfFolder);
}

bool T_File::FolderDelete(const std::string& cfFolder) {
    const std::string head = "Warning: T_File.FolderDelete: Удаление папки ";
    // Quotes are removed first, so a quoted empty name also counts as having no name.
    if (T_FileName::QuoteDel(cfFolder).empty()) {
        WriteLog("Warning: T_File.FolderDelete: Удаление папки отклонено, так как не задано имя папки.");
        return false;
    }
    // Normalised before any check, so "." and ".." cannot hide a root or the program folder from
    // the tests below. A name that does not exist counts as already removed.
    const std::string folder = NormalFolder(T_FileName::Expand(cfFolder));
    if (folder.empty() || !platform::NameExists(folder))
        return true;
    const std::string real = RealFolder(folder);
    // The comparison uses the resolved path. For example, "/opt/app/../.." normalises to "/" and
    // is refused here.
    if (real == "/" || real == RealDir(platform::MachineRoot())) {
        WriteLog(head + cfFolder + " отклонено, так как это корневая папка.");
        return false;
    }
    // Refuses when the program folder is this folder or anywhere below it, for example deleting
    // "/opt" while the program runs from "/opt/app".
    if (SameOrBelow(RealDir(T_FileName::GetOwnDir()), real)) {
        WriteLog(head + cfFolder + " отклонено, так как в ней находится папка программы.");
        return false;
    }
    std::error_code ec;
    platform::RemoveTree(real, ec); // what cannot be removed stays, as before
    return true;
}

bool T_File::FileCopy(const std::string& cfFileS, const std::string& cfFileT) {
    return TransferFile(kCopy, cfFileS, cfFileT, WhenHeld::Refuse, platform::CopyFileNoReplace);
}

// The same checks and log words as FileCopy; only the platform operation differs.
bool T_File::FileCopyScratch(const std::string& cfFileS, const std::string& cfFileT) {
    return TransferFile(kCopy, cfFileS, cfFileT, WhenHeld::Refuse, platform::CopyScratchFileNoReplace);
}

bool T_File::FileRename(const std::string& cfFileOld, const std::string& cfFileNew) {
    // Refuses a held source, and moves with MoveFileNoReplace.
    return TransferFile(kRename, cfFileOld, cfFileNew, WhenHeld::Refuse, platform::MoveFileNoReplace);
}

bool T_File::RestoreName(const std::string& cfFrom, const std::string& cfTo) {
    // Differs from FileRename in two ways: a held source still goes ahead, and RenameNoReplace is
    // used instead of MoveFileNoReplace.
    return TransferFile(kRestoreName, cfFrom, cfTo, WhenHeld::Rename, platform::RenameNoReplace);
}

// On this platform these simply forward to the plain operations, with the same logging and
// results.
bool T_File::FileExistsSystem32(const std::string& cfFile) { return FileExists(cfFile); }
bool T_File::FileDeleteSystem32(const std::string& cfFile) { return FileDelete(cfFile); }
bool T_File::FileCopySystem32(const std::string& cfFileS, const std::string& cfFileT) {
    return FileCopy(cfFileS, cfFileT);
}

bool T_File::WriteText(const std::string& cfStr, const std::string& cfFileName) {
    const std::string name = T_FileName::QuoteDel(cfFileName);
    const std::string folder = T_FileName::ExtractFileFolder(name);
    // The folder is created first so a file can be written into a missing folder. FolderCreate
    // expands the folder against the program folder, just as the file name is expanded below.
    if (!FolderCreate(folder)) {
        WriteLog("Error: T_File.WriteText: Ошибка создания папки " + folder);
        return false;
    }
    try {
        // CR LF is appended before encoding, so the written file always ends with a line break.
        const std::string bytes = text::Encode(cfStr + "\r\n", text::AnsiCodePage());
        std::error_code ec;
        const platform::Replaced replaced = platform::ReplaceFileContent(T_FileName::Expand(name), bytes, 0644, ec);
        // Both failure kinds become one exception, so the catch logs them through a single path.
        // Any result other than OnDisk and No means the bytes were written but not flushed, and
        // that also counts as failure.
        if (replaced != platform::Replaced::OnDisk)
            throw std::system_error(ec, replaced == platform::Replaced::No ? name
                                                                          : name + " (записан, но не сброшен на диск)");
        return true;
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: T_File.WriteText: ") + e.what());
        return false;
    }
}

std::string T_File::ReadText(const std::string& cfFileName) {
    // Unlike WriteText, the name is not expanded, so a relative name is read from the current
    // directory.
    const std::string name = T_FileName::QuoteDel(cfFileName);
    std::string bytes;
    std::error_code ec;
    if (!platform::ReadFileBytes(name, bytes, ec)) {
        // Only a missing file is silent. Any other read error reaches the caller as
        // std::system_error.
        if (ec == std::errc::no_such_file_or_directory)
            return {};
        throw std::system_error(ec, name);
    }
    // Lines end with CR LF, LF or CR; a last line without an ending counts too.
    return text::JoinLines(text::SplitLines(text::DecodeWithBom(bytes, text::AnsiCodePage())));
}

std::string T_File::ConvertWinToDos(const std::string& cfText) {
    return ConvertWinToDos(cfText, text::AnsiCodePage(), text::OemCodePage());
}

std::string T_File::ConvertDosToWin(const std::string& cfText) {
    return ConvertDosToWin(cfText, text::AnsiCodePage(), text::OemCodePage());
}

// First a round trip through the ANSI page loses what that page lacks. Then the text is encoded to
// OEM bytes and those bytes are decoded as if they were ANSI, so the returned string carries the
// OEM bytes. When both pages are UTF-8, every step returns the same text.
std::string T_File::ConvertWinToDos(const std::string& cfText, text::CodePage ansi, text::CodePage oem) {
    // Characters the ANSI page lacks become "?" first, as the Windows conversion does.
    const std::string unicode = text::Decode(text::Encode(cfText, ansi), ansi);
    return text::Decode(text::Encode(unicode, oem), ansi);
}

std::string T_File::ConvertDosToWin(const std::string& cfText, text::CodePage ansi, text::CodePage oem) {
    // The reverse: the ANSI bytes of the carried text are read as OEM, giving back the readable
    // text.
    return text::Decode(text::Encode(cfText, ansi), oem);
}

uint32_t T_File::FileHash(const std::string& cfFile) {
    std::error_code ec;
    // O_NONBLOCK keeps the open from waiting on a FIFO or device; the S_ISREG test below then
    // rejects such a file.
    platform::UniqueFd fd = platform::OpenFd(cfFile, O_RDONLY | O_NONBLOCK, 0, ec);
    struct stat st {};
    // Others may read meanwhile but not hold the file for writing.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !platform::TryFlock(fd.get(), LOCK_SH, ec))
        return 0;
    // crc32(0, Z_NULL, 0) yields zlib's starting value. Folding in each chunk of up to 2048 bytes
    // gives the same result as one crc32 over the whole file.
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buf[2048];
    // A count of 0 ends the loop at end of file. A negative count abandons the partial sum and
    // returns 0.
    while (const long n = platform::ReadFd(fd.get(), buf, sizeof buf, ec)) {
        if (n < 0)
            return 0;
        crc = crc32(crc, buf, static_cast<uInt>(n));
    }
    return static_cast<uint32_t>(crc);
}

// The drive, path, user and password are all ignored.
int T_File::FolderShareConnect(const std::string&, const std::string&, const std::string&, const std::string&) {
    return kErrorNotSupported;
}

int T_File::FolderShareDisconnect(const std::string&) { return kErrorNotSupported; }
