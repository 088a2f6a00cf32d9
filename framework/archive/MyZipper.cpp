#include "framework/archive/MyZipper.h"

#include "framework/archive/ArchiveErrorText.h"
#include "framework/archive/UnpackStaging.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <array>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr auto kNative = platform::NativePathStyle();

// Left free beyond what the entries take: the disk is not filled to its last
// byte by an unpack (the log, the servers and the system write there too).
constexpr int64_t kRoomMargin = int64_t{4} << 20;
constexpr int64_t kMiB = int64_t{1} << 20;

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    // After a fatal error the library's free skips the close and keeps the
    // output file open; closing first lets it go (a second close does nothing).
    void operator()(archive* a) const {
        archive_write_close(a);
        archive_write_free(a);
    }
};
using ReaderPtr = std::unique_ptr<archive, ReadDeleter>;
using WriterPtr = std::unique_ptr<archive, WriteDeleter>;

// Extensions the any-format mode reads; an archive with another one is left alone.
const std::set<std::string> kReadableExts = {".zip", ".7z",  ".tar", ".gz",  ".tgz", ".bz2", ".tbz", ".tbz2",
                                             ".xz",  ".txz", ".rar", ".cab", ".iso", ".cpio", ".lzh", ".lha",
                                             ".arj", ".jar", ".xar", ".zst", ".lzma", ".rpm", ".deb", ".ar"};

bool IsAbsolute(const std::string& name) { return !name.empty() && name.front() == '/'; }

std::string FromProgramDir(const std::string& name) { return IsAbsolute(name) ? name : GetProgramDir() + name; }

// A failure of the whole archive names no entry: its frame has none.
std::string FailureTextOf(const char* operation, const std::string& entry, const std::string& archive,
                          const std::string& message) {
    // The entry's name comes from the archive, and libarchive's message often
    // quotes it: neither may break the text's line.
    const std::string what = entry.empty() ? std::string(" archive ")
                                           : " of file " + text::EscapeControls(entry) + " with archive ";
    return std::string("Error while ") + operation + what + archive + " = " + text::EscapeControls(message);
}

// The failure as the user reads it, the reason in Russian. The original
// words, libarchive's or the system's, are logged here, where the failure
// is raised, once.
TZipperError Failure(const char* operation, const std::string& entry, const std::string& archive,
                     const std::string& reason, const std::string& original = {}) {
    if (!original.empty())
        WriteLog("Error: TZipper: " + FailureTextOf(operation, entry, archive, original));
    return TZipperError(FailureTextOf(operation, entry, archive, reason));
}

// A failure the library reports on the handle.
TZipperError LibraryFailure(const char* operation, const std::string& entry, const std::string& archive,
                            struct archive* a, bool encrypted = false) {
    return Failure(operation, entry, archive, ArchiveErrorText(a, encrypted), ArchiveErrorOriginal(a));
}

// A system call of ours that failed: what failed (Russian, ending in ": ") and why.
TZipperError SystemCallFailure(const char* operation, const std::string& entry, const std::string& archive,
                           const std::string& what, const std::error_code& ec) {
    return Failure(operation, entry, archive, what + platform::SystemErrorText(ec), what + ec.message());
}

// The entry a header status belongs to: a header that came with a warning
// still names its entry; after a failure there is none.
std::string EntryName(int status, archive_entry* e) {
    const char* name = status >= ARCHIVE_WARN && e != nullptr ? archive_entry_pathname(e) : nullptr;
    return name ? name : "";
}

// The parts of a name split at "/" and "\\" alike: a name that would climb
// out on either system is refused.
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// A name inside the target: relative, no drive, no ".." component.
const char* NameProblem(const std::string& name) {
    if (name.empty())
        return "пустое имя файла";
    if (name.front() == '/' || name.front() == '\\')
        return "абсолютный путь в имени файла";
    if (HasDrive(name))
        return "имя файла с буквой диска";
    for (const auto& part : Components(name))
        if (part == "..")
            return "имя файла содержит \"..\"";
    return nullptr;
}

// The parts of a path split at "/" only (a backslash is a name character
// here), without empty and "." parts.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : "/") + part;
    return out;
}

bool StartsWith(const std::vector<std::string>& parts, const std::vector<std::string>& head) {
    return parts.size() >= head.size() && std::equal(head.begin(), head.end(), parts.begin());
}

// Whether the link at linkPath, followed through the archive's other links
// (path -> target), stays inside the folder, and inside `within` (parts of a
// sub-folder) when it lies below that. Resolved by name, as the disk would: a
// link's target counts from the link's own folder.
bool LinkStaysInside(const std::string& linkPath, const std::map<std::string, std::string>& links,
                     const std::vector<std::string>& within) {
    constexpr int kMaxHops = 40;
    std::vector<std::string> at = PathParts(linkPath);
    if (at.empty() || (!within.empty() && StartsWith(within, at)))
        return false; // the sub-folder itself, or a folder above it, would be the link
    // A walk that starts below the sub-folder never climbs out of it.
    const size_t floor = StartsWith(at, within) ? within.size() : 0;
    // Stand in the link's folder with its own name still to walk: the walk
    // meets the link first and follows it like any other.
    std::deque<std::string> pending{at.back()};
    at.pop_back();
    for (int hops = 0; !pending.empty();) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            if (at.size() <= floor)
                return false;
            at.pop_back();
            continue;
        }
        at.push_back(std::move(part));
        const auto link = links.find(JoinParts(at));
        if (link == links.end())
            continue;
        at.pop_back();
        const std::string& target = link->second;
        if (++hops > kMaxHops || target.empty() || target.front() == '/' || HasDrive(target) ||
            target.find('\\') != std::string::npos)
            return false;
        const auto parts = PathParts(target);
        pending.insert(pending.begin(), parts.begin(), parts.end());
    }
    return true;
}

// Whether a hard link's target (parts joined) is one of the archive's
// symbolic links, or lies below one, itself or by way of other hard links: a
// hard link takes the link itself, which then points from the hard link's
// folder, where it may lead out.
bool ReachesSymlink(std::string target, const std::map<std::string, std::string>& links,
                    const std::map<std::string, std::string>& hardlinks) {
    constexpr int kMaxHops = 40;
    for (int hops = 0; hops <= kMaxHops; ++hops) {
        for (size_t end = target.find('/'); ; end = target.find('/', end + 1)) {
            if (links.count(target.substr(0, end)) != 0)
                return true;
            if (end == std::string::npos)
                break;
        }
        const auto next = hardlinks.find(target);
        if (next == hardlinks.end())
            return false;
        target = next->second;
    }
    return true; // a chain that long is no archive of ours
}

// The folders an unpack makes for its target: removed again, when still
// empty, unless the unpack went through, so that a refused archive leaves no
// folder behind that it made. One that was there before stays.
class MadeFolders {
public:
    explicit MadeFolders(const std::string& wanted) {
        std::error_code ec;
        for (fs::path p = fs::path(wanted).lexically_normal(); !p.empty() && p != p.root_path();
             p = p.parent_path()) {
            if (p.filename().empty())
                continue; // a trailing "/"
            if (fs::exists(fs::symlink_status(p, ec)))
                break;
            missing_.push_back(p.string());
        }
    }
    ~MadeFolders() {
        if (!kept_)
            for (const std::string& folder : missing_) // the deepest first
                ::rmdir(folder.c_str());
    }
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    void Keep() { kept_ = true; }

private:
    std::vector<std::string> missing_;
    bool kept_ = false;
};

// A zip is read through its central directory: an archive cut short has
// none and is refused whole. The streaming reader would take every entry up
// to the cut (or all of them, when only the directory is cut) as the archive.
bool ReadAsZip(bool anyFormat, const std::string& ext) { return !anyFormat || ext == ".zip" || ext == ".jar"; }

// The archive file, open for reading: regular files only, and the open
// never waits (a FIFO under the name). Each pass reads this one open file
// from its start, so the file the checks passed is the file written, whatever
// is renamed over its name meanwhile.
platform::UniqueFd OpenArchive(const std::string& file, std::error_code& ec) {
    ec.clear();
    platform::UniqueFd fd = platform::OpenFd(file, O_RDONLY | O_NONBLOCK, 0, ec);
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) != 0)
        ec = platform::Errno();
    else if (fd && !S_ISREG(st.st_mode))
        ec = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory : std::errc::invalid_argument);
    if (!ec)
        return fd;
    return {};
}

constexpr const char* kCannotOpen = "не удалось открыть архив: ";

// The reader of the open archive from its start; a failure is one of the
// operation's.
ReaderPtr OpenReader(const char* operation, const std::string& file, int fd, bool anyFormat,
                     const std::string& password) {
    ReaderPtr r(archive_read_new());
    if (!r)
        throw SystemCallFailure(operation, "", file, "archive_read_new: ",
                            std::make_error_code(std::errc::not_enough_memory));
    const bool zip = ReadAsZip(anyFormat, text::LowerText(T_FileName::ExtractFileExt(file)));
    if (zip) {
        archive_read_support_format_zip_seekable(r.get());
    } else {
        archive_read_support_format_all(r.get());
        archive_read_support_filter_all(r.get());
    }
    if (!password.empty())
        archive_read_add_passphrase(r.get(), password.c_str());
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        const std::error_code ec = platform::Errno();
        throw SystemCallFailure(operation, "", file, "не удалось прочитать архив: ", ec);
    }
    if (archive_read_open_fd(r.get(), fd, 65536) == ARCHIVE_OK)
        return r;
    // A zip that opens but is not taken has no readable central directory.
    if (zip && !ArchiveErrorIsSystem(r.get()))
        throw Failure(operation, "", file, "нет центрального каталога zip: архив обрезан или не является zip-архивом",
                      ArchiveErrorOriginal(r.get()));
    throw LibraryFailure(operation, "", file, r.get());
}

// Copies the entry's data; the side that failed, or none.
archive* CopyData(archive* from, archive* to) {
    std::array<char, 65536> buf{};
    for (;;) {
        const la_ssize_t n = archive_read_data(from, buf.data(), buf.size());
        if (n < 0)
            return from;
        if (n == 0)
            return nullptr;
        if (archive_write_data(to, buf.data(), static_cast<size_t>(n)) < 0)
            return to;
    }
}

constexpr std::array<const char*, 5> kZipLevels = {"0", "3", "1", "6", "9"};

} // namespace

void TZipper::SetFilename(const std::string& name) {
    FFilename = FromProgramDir(name);
    FExt = text::LowerText(T_FileName::ExtractFileExt(FFilename));
}

void TZipper::SetBaseDir(const std::string& dir) { FBaseDir = T_FileName::FolderSlejIns(FromProgramDir(dir)); }

bool TZipper::ExtractFolderAllowed(const std::string& FolderName, platform::PathStyle style) {
    if (style == platform::PathStyle::Windows)
        return !(FolderName.size() == 2 || FolderName.rfind("\\\\", 0) == 0 || FolderName.rfind('/', 0) == 0);
    return FolderName.rfind("//", 0) != 0 && FolderName.find_first_not_of('/') != std::string::npos;
}

TZipperError TZipper::Fail(const char* operation, const std::string& entry, const std::string& reason,
                           const std::string& original) const {
    return Failure(operation, entry, FFilename, reason, original);
}

TZipperError TZipper::FailOf(const char* operation, const std::string& entry, archive* a, bool encrypted) const {
    return LibraryFailure(operation, entry, FFilename, a, encrypted);
}

void TZipper::Extract(const std::string& FolderName, std::vector<std::string>* sl) {
    if (!ExtractFolderAllowed(FolderName, kNative))
        throw TZipperError("TZipper.Extract: Неверно задана папка для распаковки: " + FolderName);
    const std::string wanted = FromProgramDir(FolderName);
    MadeFolders made(wanted);
    std::error_code ec;
    fs::create_directories(wanted, ec);
    if (!fs::is_directory(wanted, ec))
        throw TZipperError("Directory " + FolderName + " can not be created");
    // No link and no ".." in the folder itself: the entries' own checks start there.
    const std::string folder = T_FileName::FolderSlejIns(fs::canonical(wanted).string());
    Fsl = sl;
    if (FIsJclCompression && kReadableExts.count(FExt) == 0) {
        made.Keep();
        return;
    }
    // What an unpack into the folder that was killed had set aside is back
    // first; one that cannot be finished keeps the folder from any other.
    if (const auto unfinished = TUnpackStaging::Settle(folder))
        throw Fail("extracting", unfinished->entry,
                   "не удалось завершить прерванную распаковку в эту папку: " + unfinished->reason,
                   unfinished->code ? unfinished->code.message() : "");
    const platform::UniqueFd archive = OpenArchive(FFilename, ec);
    if (!archive)
        throw SystemCallFailure("extracting", "", FFilename, kCannotOpen, ec);
    CheckRoom(folder, archive.get(), FIsJclCompression);
    // Nothing reaches the folder before the last entry was read intact and
    // written whole.
    std::optional<TUnpackStaging> staging;
    try {
        staging.emplace(folder);
    } catch (const std::system_error& e) {
        throw Fail("extracting", "", "не удалось создать папку распаковки: " + platform::SystemErrorText(e.code()),
                   e.what());
    }
    const std::vector<std::string> names = ExtractAll(staging->Folder(), archive.get(), FIsJclCompression);
    if (const auto failure = staging->MoveIn())
        throw Fail("extracting", failure->entry, failure->reason, failure->code ? failure->code.message() : "");
    made.Keep();
    if (Fsl)
        Fsl->insert(Fsl->end(), names.begin(), names.end());
}

// Compares the room the entries take (their recorded sizes; an entry without
// one counts empty, its writing checks it) with the free space, before
// anything is written: an archive that packs much into little (a zip bomb)
// would otherwise fill the disk first.
void TZipper::CheckRoom(const std::string& folder, int archive, bool anyFormat) {
    std::error_code ec;
    const int64_t unit = std::max<int64_t>(platform::AllocationUnit(folder, ec), 1);
    const int64_t available = ec ? 0 : platform::FreeBytes(folder, ec);
    if (ec)
        throw SystemCallFailure("extracting", "", FFilename, "не удалось узнать свободное место на диске: ", ec);
    const int64_t need = CheckEntries(archive, anyFormat, unit) + kRoomMargin;
    if (need > available)
        throw Fail("extracting", "",
                   platform::SystemErrorText(std::make_error_code(std::errc::no_space_on_device)) +
                       ": для распаковки нужно " + std::to_string((need + kMiB - 1) / kMiB) +
                       " МБ, свободно " + std::to_string(available / kMiB) + " МБ");
}

int64_t TZipper::CheckEntries(int archive, bool anyFormat, int64_t unit) {
    ReaderPtr r = OpenReader("extracting", FFilename, archive, anyFormat, FPassword);
    std::map<std::string, std::string> links; // symbolic links: path -> target
    std::map<std::string, std::string> hardlinks; // path -> the entry it is another name of
    // Every entry takes its size in whole units and one unit more (its
    // folder entry, a link's target); held below a bound no sum can pass.
    constexpr int64_t kBound = int64_t{1} << 60;
    int64_t need = 0;
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK) {
        const int64_t size = archive_entry_size_is_set(e) ? std::clamp<int64_t>(archive_entry_size(e), 0, kBound) : 0;
        need = std::min(need + (size + unit - 1) / unit * unit + unit, kBound);
        const char* raw = archive_entry_pathname(e);
        const std::string name = raw ? raw : "";
        const char* problem = NameProblem(name);
        const auto type = archive_entry_filetype(e);
        if (!problem && archive_entry_hardlink(e) != nullptr) {
            problem = NameProblem(archive_entry_hardlink(e));
            hardlinks[JoinParts(PathParts(name))] = JoinParts(PathParts(archive_entry_hardlink(e)));
        } else if (!problem && type == AE_IFLNK && name.find('\\') != std::string::npos)
            problem = "имя ссылки содержит обратную косую черту";
        else if (!problem && type == AE_IFLNK)
            links[JoinParts(PathParts(name))] = archive_entry_symlink(e) ? archive_entry_symlink(e) : "";
        else if (!problem && type != AE_IFREG && type != AE_IFDIR)
            problem = "файл особого типа (устройство, канал или сокет)";
        if (problem)
            throw Fail("extracting", name, problem);
        archive_read_data_skip(r.get());
    }
    if (rc != ARCHIVE_EOF)
        throw FailOf("extracting", EntryName(rc, e), r.get());
    // Links are judged with all of the archive's links known: one may lead
    // out only through another.
    const std::vector<std::string> within = PathParts(FLinksWithin);
    for (const auto& [path, target] : links)
        if (!LinkStaysInside(path, links, within))
            throw Fail("extracting", path, "ссылка ведет за пределы папки");
    for (const auto& [path, target] : hardlinks)
        if (ReachesSymlink(target, links, hardlinks))
            throw Fail("extracting", path, "жесткая ссылка на символическую ссылку");
    return need;
}

std::vector<std::string> TZipper::ExtractAll(const std::string& folder, int archive, bool anyFormat) {
    ReaderPtr r = OpenReader("extracting", FFilename, archive, anyFormat, FPassword);
    WriterPtr w(archive_write_disk_new());
    if (!w)
        throw SystemCallFailure("extracting", "", FFilename, "archive_write_disk_new: ",
                            std::make_error_code(std::errc::not_enough_memory));
    // Names are checked above; these keep libarchive from writing through a
    // link already in the folder or over one with a file's content.
    archive_write_disk_set_options(w.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK);
    archive_write_disk_set_standard_lookup(w.get());
    // Whatever the writing side does not call a success fails the unpack: it
    // reports a write that met a full disk only as a warning, and then fills
    // the rest of the file with zeros. No warning of it is harmless here:
    // owners are not restored (no ARCHIVE_EXTRACT_OWNER), so the one a user
    // would meet, a chown refused, never comes; modes are set as the files
    // are made, and times on files just made in a folder of our own.
    const auto written = [&w, this](la_ssize_t status, const std::string& name) {
        if (status != ARCHIVE_OK)
            throw FailOf("extracting", name, w.get());
    };
    std::vector<std::string> names;
    archive_entry* e = nullptr;
    int rc;
    // A warning of the reading side is a failure too: the library reports an
    // entry that fails its checksum, or whose size differs from the one
    // recorded, only as one.
    while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK) {
        const std::string name = EntryName(rc, e);
        archive_entry_set_pathname(e, (folder + name).c_str());
        if (const char* link = archive_entry_hardlink(e))
            archive_entry_set_hardlink(e, (folder + link).c_str());
        // Not archive_read_extract2: it turns a refused header into a warning.
        written(archive_write_header(w.get(), e), name);
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int data;
        while ((data = archive_read_data_block(r.get(), &block, &size, &offset)) == ARCHIVE_OK)
            written(archive_write_data_block(w.get(), block, size, offset), name);
        if (data != ARCHIVE_EOF)
            throw FailOf("extracting", name, r.get(), archive_entry_is_encrypted(e) != 0);
        written(archive_write_finish_entry(w.get()), name);
        names.push_back(name);
    }
    if (rc != ARCHIVE_EOF)
        throw FailOf("extracting", EntryName(rc, e), r.get());
    // Closing sets the folders' times and modes last; a failure there is one of the extraction.
    written(archive_write_close(w.get()), "");
    return names;
}

void TZipper::AddFiles(const std::string& FileMask, int SearchAttr) {
    std::error_code ec;
    const std::string archiveDir = T_FileName::ExtractFileFolder(FFilename);
    if (!archiveDir.empty())
        fs::create_directories(archiveDir, ec);

    const std::string pattern = T_FileName::ExtractFileNameExt(FileMask);
    std::string dir = T_FileName::ExtractFileFolder(FileMask);
    if (!IsAbsolute(dir))
        dir = FBaseDir + dir;
    const bool withHidden = (SearchAttr & faHidden) != 0;
    const auto consider = [&](const fs::directory_entry& entry) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || (!withHidden && name.front() == '.') ||
            ::fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
            return;
        for (auto& p : pending_)
            if (p.first == name) {
                p.second = entry.path().string(); // stored without folders: the later file wins
                return;
            }
        pending_.emplace_back(name, entry.path().string());
    };
    if (!fs::is_directory(dir, ec))
        throw Fail("adding", FileMask, "папка не найдена");
    if (FIsJclCompression) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    } else {
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            consider(*it);
    }
    if (ec)
        throw SystemCallFailure("adding", FileMask, FFilename, "не удалось прочитать папку " + dir + ": ", ec);
    ++FFilesAdded;
}

void TZipper::Save() {
    if (FFilesAdded <= 0)
        return;
    const std::string tmp = FFilename + ".tmp";
    WriterPtr w(archive_write_new());
    if (!w)
        throw SystemCallFailure("saving", "", FFilename, "archive_write_new: ",
                            std::make_error_code(std::errc::not_enough_memory));
    if (FIsJclCompression) {
        if (archive_write_set_format_filter_by_ext(w.get(), FFilename.c_str()) != ARCHIVE_OK)
            throw Fail("saving", "", "формат архива по его расширению не поддерживается",
                       ArchiveErrorOriginal(w.get()));
    } else {
        archive_write_set_format_zip(w.get());
        // A setting the library refuses (encryption above all) must not be
        // dropped silently.
        const auto option = [&w, this](const char* name, const char* value) {
            if (archive_write_set_format_option(w.get(), "zip", name, value) != ARCHIVE_OK)
                throw Fail("saving", "", std::string("параметр архива не поддерживается: ") + name + "=" + value,
                           ArchiveErrorOriginal(w.get()));
        };
        const uint8_t level = FCompressionLevel < kZipLevels.size() ? FCompressionLevel : 3;
        option("compression", level == 0 ? "store" : "deflate");
        if (level != 0)
            option("compression-level", kZipLevels[level]);
        if (!FPassword.empty()) {
            option("encryption", "traditional");
            if (archive_write_set_passphrase(w.get(), FPassword.c_str()) != ARCHIVE_OK)
                throw Fail("saving", "", "пароль архива не принят", ArchiveErrorOriginal(w.get()));
        }
    }
    if (archive_write_open_filename(w.get(), tmp.c_str()) != ARCHIVE_OK)
        throw FailOf("saving", "", w.get());
    try {
        std::set<std::string> replaced;
        for (const auto& p : pending_)
            replaced.insert(p.first);
        std::error_code ec;
        if (fs::exists(FFilename, ec)) {
            const platform::UniqueFd old = OpenArchive(FFilename, ec);
            if (!old)
                throw SystemCallFailure("updating", "", FFilename, kCannotOpen, ec);
            ReaderPtr r = OpenReader("updating", FFilename, old.get(), FIsJclCompression, FPassword);
            archive_entry* e = nullptr;
            int rc;
            while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
                const char* raw = archive_entry_pathname(e);
                const std::string name = raw ? raw : "";
                if (replaced.count(name) != 0)
                    continue;
                if (archive_write_header(w.get(), e) != ARCHIVE_OK)
                    throw FailOf("updating", name, w.get());
                if (archive* failed = CopyData(r.get(), w.get()))
                    throw FailOf("updating", name, failed, failed == r.get() && archive_entry_is_encrypted(e) != 0);
            }
            // An entry it cannot read would be lost with the old archive.
            if (rc != ARCHIVE_EOF)
                throw FailOf("updating", EntryName(rc, e), r.get());
        }
        for (const auto& [name, source] : pending_) {
            std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
            std::ifstream in(source, std::ios::binary);
            if (!in)
                throw Fail("adding", source, "не удалось открыть файл");
            struct stat st {};
            if (::stat(source.c_str(), &st) != 0) {
                ec = platform::Errno();
                throw SystemCallFailure("adding", source, FFilename, "не удалось прочитать файл: ", ec);
            }
            archive_entry_set_pathname(e.get(), name.c_str());
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), st.st_mode & 0777);
            archive_entry_set_size(e.get(), static_cast<la_int64_t>(st.st_size));
            archive_entry_set_mtime(e.get(), st.st_mtime, 0);
            if (archive_write_header(w.get(), e.get()) != ARCHIVE_OK)
                throw FailOf("adding", source, w.get());
            std::array<char, 65536> buf{};
            while (in.read(buf.data(), buf.size()) || in.gcount() > 0)
                if (archive_write_data(w.get(), buf.data(), static_cast<size_t>(in.gcount())) < 0)
                    throw FailOf("adding", source, w.get());
        }
        if (archive_write_close(w.get()) != ARCHIVE_OK)
            throw FailOf("saving", "", w.get());
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    std::error_code ec;
    fs::rename(tmp, FFilename, ec);
    if (ec) {
        std::error_code removed;
        fs::remove(tmp, removed);
        throw SystemCallFailure("saving", "", FFilename, "не удалось переименовать " + tmp + ": ", ec);
    }
    pending_.clear();
}
