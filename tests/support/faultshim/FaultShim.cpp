// How the shim takes the calls: the test program itself defines
// copy_file_range, read, fsync, fdatasync, rename, renameat2, mkdtemp, lstat,
// unlink, unlinkat and ioctl (rename also for the C++ library's std::filesystem::rename). The
// framework is a static library linked into the program, so its calls bind to these
// definitions when the program is linked, before the C library is looked at.
// Each finds the C library's own with dlsym(RTLD_NEXT) and passes through
// unless an armed fault names the file. Faults are armed and disarmed by the
// test's own thread, while no call they name is under way.
#include "tests/support/faultshim/FaultShim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

struct Slot {
    std::atomic<bool> armed{false};
    Fault fault{};
    std::string path;
    int64_t bytes = 0;
    std::function<void()> action;
    std::atomic<int> hits{0};
};

std::array<Slot, 4> slots;
std::atomic<int> armedCount{0};
std::mutex arming;

template <class Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

std::string FdPath(int fd) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The file itself, or a name made beside it.
bool Names(const std::string& armed, const std::string& path) {
    return path.starts_with(armed) && (path.size() == armed.size() || path[armed.size()] == '.');
}

// The armed fault of one of the kinds that names the file; null when none.
Slot* ArmedFor(std::initializer_list<Fault> kinds, const std::string& path) {
    for (Slot& s : slots)
        if (s.armed.load(std::memory_order_acquire) && std::find(kinds.begin(), kinds.end(), s.fault) != kinds.end() &&
            !path.empty() && Names(s.path, path))
            return &s;
    return nullptr;
}

Slot* ArmedFor(std::initializer_list<Fault> kinds, int fd) {
    if (armedCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    return ArmedFor(kinds, FdPath(fd));
}

// Where a read from fd would start.
int64_t OffsetOf(int fd, const off64_t* offset) { return offset != nullptr ? *offset : ::lseek(fd, 0, SEEK_CUR); }

// The length a read at `at` may have so that the file seems to end at the
// fault's offset; 0 (and a hit) when the read starts there or beyond.
size_t CutAt(Slot& s, int64_t at, size_t length) {
    if (at < 0)
        return length;
    if (at >= s.bytes) {
        ++s.hits;
        return 0;
    }
    return std::min(length, static_cast<size_t>(s.bytes - at));
}

// A rename of a name starting with an armed KilledAtRename's path ends the
// process there, as a kill between two renames would.
void KillAtRename(const char* source) {
    if (armedCount.load() == 0)
        return;
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(source, nullptr), &std::free);
    for (const Slot& s : slots)
        if (real && s.armed.load(std::memory_order_acquire) && s.fault == Fault::KilledAtRename &&
            std::string_view(real.get()).starts_with(s.path))
            ::kill(::getpid(), SIGKILL);
}

// The name as the kernel takes it for a rename or lstat: its folder's real
// path and its own last part, which is not followed.
std::string NameItself(const char* path) {
    if (path == nullptr)
        return {};
    const std::string_view whole(path);
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string_view::npos ? "."
                               : slash == 0                    ? "/"
                                                               : std::string(whole.substr(0, slash));
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    if (!real)
        return {};
    const std::string base(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
    const std::string dir = real.get();
    return dir == "/" ? "/" + base : dir + "/" + base;
}

// Runs the actions of the armed faults of `kind` that name one of the paths
// itself and whose turn this call is.
void RunActions(Fault kind, std::initializer_list<const char*> paths) {
    if (armedCount.load() == 0)
        return;
    std::vector<std::string> names;
    for (Slot& s : slots) {
        if (!s.armed.load(std::memory_order_acquire) || s.fault != kind)
            continue;
        if (names.empty())
            for (const char* p : paths)
                names.push_back(NameItself(p));
        if (std::find(names.begin(), names.end(), s.path) != names.end() && s.hits++ == s.bytes && s.action)
            s.action();
    }
}

// An unlink of a name itself that an armed UnlinkFails refuses.
bool UnlinkRefused(const char* path) {
    if (armedCount.load() == 0)
        return false;
    const std::string name = NameItself(path);
    for (Slot& s : slots)
        if (s.armed.load(std::memory_order_acquire) && s.fault == Fault::UnlinkFails && s.path == name) {
            ++s.hits;
            return true;
        }
    return false;
}

// fsync or fdatasync: EIO for the armed file.
int Flush(int fd, int (*real)(int)) {
    if (Slot* s = ArmedFor({Fault::FsyncFails}, fd)) {
        ++s->hits;
        errno = EIO;
        return -1;
    }
    return real(fd);
}

} // namespace

FaultShim::FaultShim(Fault fault, const std::string& path, int64_t bytes) {
    const std::lock_guard lock(arming);
    const auto free = std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.armed.load(); });
    if (free == slots.end())
        throw std::logic_error("FaultShim: more than four faults armed");
    slot_ = static_cast<int>(free - slots.begin());
    free->fault = fault;
    // The faults on a name itself take it as the calls do: a link is not followed.
    const bool itself = fault == Fault::BeforeRename || fault == Fault::AfterRename || fault == Fault::AfterLstat ||
                        fault == Fault::AfterUnlink || fault == Fault::UnlinkFails;
    free->path = itself ? NameItself(path.c_str()) : std::filesystem::weakly_canonical(path).string();
    free->bytes = bytes;
    free->action = nullptr;
    free->hits = 0;
    free->armed.store(true, std::memory_order_release);
    ++armedCount;
}

FaultShim::~FaultShim() {
    const std::lock_guard lock(arming);
    slots[static_cast<size_t>(slot_)].armed.store(false, std::memory_order_release);
    --armedCount;
}

FaultShim::FaultShim(Fault fault, const std::string& path, std::function<void()> action, int skip)
    : FaultShim(fault, path, skip) {
    slots[static_cast<size_t>(slot_)].action = std::move(action);
}

int FaultShim::Hits() const { return slots[static_cast<size_t>(slot_)].hits.load(); }

} // namespace testsupport

using testsupport::ArmedFor;
using testsupport::Fault;

extern "C" {

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned flags) {
    static const auto real = testsupport::Real<decltype(&::copy_file_range)>("copy_file_range");
    if (auto* s = ArmedFor({Fault::CopyRangeShort}, in); s != nullptr && length > static_cast<size_t>(s->bytes)) {
        ++s->hits;
        length = static_cast<size_t>(s->bytes);
    } else if (auto* e = ArmedFor({Fault::CopyRangeEndsEarly, Fault::SourceEndsEarly}, in)) {
        length = testsupport::CutAt(*e, testsupport::OffsetOf(in, inOffset), length);
        if (length == 0)
            return 0;
    }
    return real(in, inOffset, out, outOffset, length, flags);
}

ssize_t read(int fd, void* buf, size_t count) {
    static const auto real = testsupport::Real<decltype(&::read)>("read");
    if (auto* s = ArmedFor({Fault::SourceEndsEarly}, fd)) {
        count = testsupport::CutAt(*s, testsupport::OffsetOf(fd, nullptr), count);
        if (count == 0)
            return 0;
    }
    return real(fd, buf, count);
}

int fsync(int fd) {
    static const auto real = testsupport::Real<decltype(&::fsync)>("fsync");
    return testsupport::Flush(fd, real);
}

int fdatasync(int fd) {
    static const auto real = testsupport::Real<decltype(&::fdatasync)>("fdatasync");
    return testsupport::Flush(fd, real);
}

int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags) noexcept {
    static const auto real = testsupport::Real<decltype(&::renameat2)>("renameat2");
    const bool named = oldDir == AT_FDCWD && newDir == AT_FDCWD;
    if (named)
        testsupport::RunActions(Fault::BeforeRename, {oldPath, newPath});
    if (testsupport::armedCount.load() > 0 && oldDir == AT_FDCWD) {
        const std::unique_ptr<char, decltype(&std::free)> from(::realpath(oldPath, nullptr), &std::free);
        const std::string source = from ? from.get() : "";
        if (auto* s = (flags & RENAME_EXCHANGE) != 0 ? ArmedFor({Fault::NoRenameExchange}, source) : nullptr) {
            ++s->hits;
            errno = EINVAL;
            return -1;
        }
        testsupport::KillAtRename(oldPath);
        if (auto* s = ArmedFor({Fault::RenameAcross}, source)) {
            ++s->hits;
            errno = EXDEV;
            return -1;
        }
    }
    const int rc = real(oldDir, oldPath, newDir, newPath, flags);
    if (named) {
        const int saved = errno;
        testsupport::RunActions(Fault::AfterRename, {oldPath, newPath});
        errno = saved;
    }
    return rc;
}

int rename(const char* oldPath, const char* newPath) noexcept {
    static const auto real = testsupport::Real<decltype(&::rename)>("rename");
    testsupport::RunActions(Fault::BeforeRename, {oldPath, newPath});
    testsupport::KillAtRename(oldPath);
    const int rc = real(oldPath, newPath);
    const int saved = errno;
    testsupport::RunActions(Fault::AfterRename, {oldPath, newPath});
    errno = saved;
    return rc;
}

int lstat(const char* __restrict path, struct stat* __restrict buf) noexcept {
    static const auto real = testsupport::Real<int (*)(const char*, struct stat*)>("lstat");
    const int rc = real(path, buf);
    const int saved = errno;
    testsupport::RunActions(Fault::AfterLstat, {path});
    errno = saved;
    return rc;
}

int unlink(const char* path) noexcept {
    static const auto real = testsupport::Real<decltype(&::unlink)>("unlink");
    if (testsupport::UnlinkRefused(path)) {
        errno = EACCES;
        return -1;
    }
    const int rc = real(path);
    const int saved = errno;
    testsupport::RunActions(Fault::AfterUnlink, {path});
    errno = saved;
    return rc;
}

int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto real = testsupport::Real<decltype(&::unlinkat)>("unlinkat");
    if (testsupport::armedCount.load() == 0)
        return real(dir, path, flags);
    // A name relative to a folder's descriptor is taken below that folder.
    const std::string named =
        dir == AT_FDCWD || path[0] == '/' ? std::string(path) : testsupport::FdPath(dir) + "/" + path;
    if (testsupport::UnlinkRefused(named.c_str())) {
        errno = EACCES;
        return -1;
    }
    const int rc = real(dir, path, flags);
    const int saved = errno;
    testsupport::RunActions(Fault::AfterUnlink, {named.c_str()});
    errno = saved;
    return rc;
}

char* mkdtemp(char* name) noexcept {
    static const auto real = testsupport::Real<decltype(&::mkdtemp)>("mkdtemp");
    if (testsupport::armedCount.load() > 0)
        for (auto& s : testsupport::slots)
            if (s.armed.load(std::memory_order_acquire) && s.fault == Fault::BeforeMkdtemp &&
                std::string_view(name).starts_with(s.path) && s.hits++ == 0 && s.action)
                s.action();
    return real(name);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    static const auto real = testsupport::Real<int (*)(int, unsigned long, void*)>("ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (request == FICLONE && testsupport::armedCount.load() > 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(fd, request, arg);
}

} // extern "C"
