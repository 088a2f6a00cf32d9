/*
 * Moves files and folders aside and back with renames that never replace, settles what a kill left
 * behind, and makes and finds the program's own folders by a mark file. FreeName and
 * FreeNamedFiles share one name pattern: a prefix plus a unique part drawn from kFreeNameChars,
 * which UniquePart checks. MakeMarkedFolder writes the mark through WriteMark, and MarkedFolders
 * accepts a folder only when HasMark reads back exactly that role.
 */
#include "framework/system/SetAside.h"

#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace setaside {

namespace {

// The mark: a regular file of this name in the folder, holding the role and
// a line end. Read without following a link or waiting on a FIFO.
constexpr const char* kMarkName = ".dbconvertor-mark";

std::string MarkText(const std::string& role) { return role + "\n"; }

// The characters of the unique part of a free name.
constexpr char kFreeNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The view's length drops the array's closing zero, so the terminator is not an allowed character.
bool UniquePart(std::string_view part) {
    return part.size() == platform::kUniquePartLength &&
           part.find_first_not_of(std::string_view(kFreeNameChars, sizeof kFreeNameChars - 1)) == std::string_view::npos;
}

std::string FolderOf(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    // A bare file name yields ".", so folder + "/" and SyncFolder still name a real folder.
    return folder.empty() ? "." : folder;
}

bool HasMark(const std::string& folder, const std::string& role) {
    std::error_code ec;
    const platform::UniqueFd fd =
        platform::OpenFd(folder + "/" + kMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, ec);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string wanted = MarkText(role);
    // The buffer holds one byte more than wanted, so a longer file fails the length check. For
    // role "x", wanted is 2 bytes, and a file holding "x\nmore" reads 3.
    std::string text(wanted.size() + 1, '\0');
    const long n = platform::ReadFd(fd.get(), text.data(), text.size(), ec);
    return n == static_cast<long>(wanted.size()) && text.compare(0, wanted.size(), wanted) == 0;
}

bool WriteMark(const std::string& folder, const std::string& role, std::error_code& ec) {
    const std::string text = MarkText(role);
    const platform::UniqueFd fd =
        platform::OpenFd(folder + "/" + kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, ec);
    if (!fd || !platform::WriteAll(fd.get(), text.data(), text.size(), ec))
        return false;
    // The file and then its folder are flushed, so the mark is on disk before MakeMarkedFolder
    // returns the folder.
    if (::fsync(fd.get()) != 0) {
        ec = platform::Errno();
        return false;
    }
    return platform::SyncFolder(folder, ec);
}

} // namespace

bool SetAside(const std::string& path, const std::string& asideName, std::error_code& ec) {
    // When the folder cannot be made, ec holds that error and no move is tried.
    fs::create_directories(FolderOf(asideName), ec);
    return !ec && platform::MoveFileNoReplace(path, asideName, ec);
}

bool PutBack(const std::string& asideName, const std::string& path, std::error_code& ec) {
    return platform::MoveFileNoReplace(asideName, path, ec);
}

bool Drop(const std::string& asideName, std::error_code& ec) { return platform::RemoveTree(asideName, ec); }

bool Settle(const std::string& asideName, const std::string& path, Settled& how, std::error_code& ec) {
    // Putting back needs a free name. Otherwise the successor's folder is flushed before the drop,
    // so a power cut cannot lose both.
    if (!platform::NameExists(path)) {
        how = Settled::PutBack;
        return PutBack(asideName, path, ec) && platform::SyncFolder(FolderOf(path), ec);
    }
    how = Settled::Dropped;
    return platform::SyncFolder(FolderOf(path), ec) && Drop(asideName, ec);
}

std::string FreeName(const std::string& prefix) {
    // Seeded once per thread. pick spans indices 0 to 61, the 62 characters without the closing
    // zero.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kFreeNameChars - 2);
    for (;;) {
        std::string name = prefix;
        for (size_t i = 0; i < platform::kUniquePartLength; ++i)
            name += kFreeNameChars[pick(rng)];
        if (!platform::NameExists(name))
            return name;
    }
}

std::vector<std::string> FreeNamedFiles(const std::string& prefix, const std::string& suffix) {
    const std::string namePrefix = fs::path(prefix).filename().string();
    // folder keeps its trailing delimiter: prefix "/tmp/x." gives namePrefix "x." and folder
    // "/tmp/", so folder + name is the full path.
    const std::string folder = prefix.substr(0, prefix.size() - namePrefix.size());
    std::vector<std::string> found;
    std::error_code ec;
    // An error while listing ends the loop, and what was found so far is returned.
    for (auto it = fs::directory_iterator(folder.empty() ? "." : folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != namePrefix.size() + platform::kUniquePartLength + suffix.size() ||
            !name.starts_with(namePrefix) || !name.ends_with(suffix) ||
            !UniquePart(std::string_view(name).substr(namePrefix.size(), platform::kUniquePartLength)))
            continue;
        struct stat st {};
        // lstat does not follow links, so a link with a matching name is left out.
        if (::lstat((folder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(folder + name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string MakeMarkedFolder(const std::string& parent, const std::string& namePrefix, const std::string& role,
                             std::error_code& ec) {
    const std::string folder = platform::MakeUniqueFolder(parent + namePrefix, ec);
    if (folder.empty())
        return {};
    if (WriteMark(folder, role, ec))
        return folder;
    std::error_code cleanup; // the reason to report is ec's
    // The half-made folder is removed, so no unmarked folder of this pattern stays behind.
    platform::RemoveTree(folder, cleanup);
    return {};
}

std::vector<std::string> MarkedFolders(const std::string& parent, const std::string& namePrefix,
                                       const std::string& role) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string path = parent + name;
        // Unlike FreeNamedFiles, this does not check the unique part's characters. The length, the
        // prefix, a real folder and the mark decide.
        if (name.size() == namePrefix.size() + platform::kUniquePartLength && name.starts_with(namePrefix) &&
            platform::IsRealFolder(path) && HasMark(path, role))
            found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace setaside
