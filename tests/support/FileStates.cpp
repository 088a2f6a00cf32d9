/*
 * Snapshots a tree as path to a text of type, size, inode and modification time, and lists paths
 * made, changed or removed between two snapshots.
 */
#include "tests/support/FileStates.h"

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

void AddState(FileStates& states, const std::string& path) {
    struct stat st {};
    // lstat leaves links unfollowed; an entry that cannot be stat'ed is left out, not reported as
    // an error.
    if (::lstat(path.c_str(), &st) != 0)
        return;
    std::ostringstream text;
    text << (st.st_mode & S_IFMT) << ' ' << st.st_size << ' ' << st.st_ino << ' ' << st.st_mtim.tv_sec << '.'
         << st.st_mtim.tv_nsec;
    states[path] = text.str();
}

} // namespace

void AddTreeStates(FileStates& states, const std::string& path) {
    AddState(states, path);
    std::error_code ec;
    // Unreadable folders are skipped; any other error, or a path that is no folder, ends the walk
    // with what was gathered.
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        AddState(states, it->path().string());
}

FileStates TreeStates(const std::string& path) {
    FileStates states;
    AddTreeStates(states, path);
    return states;
}

std::string StatesDiffer(const FileStates& before, const FileStates& after) {
    std::string out;
    for (const auto& [path, state] : after)
        if (auto it = before.find(path); it == before.end())
            out += "  made:    " + path + "\n";
        else if (it->second != state)
            out += "  changed: " + path + "\n";
    for (const auto& [path, state] : before)
        if (!after.contains(path))
            out += "  removed: " + path + "\n";
    return out;
}

} // namespace testsupport
