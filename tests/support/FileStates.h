#pragma once
// What files and folders are, entry by entry, to tell later whether anything
// of them changed: made, removed, or written (size, inode or modification time
// changed; a file replaced through a rename has another inode, a folder that
// gained and lost a file another time).
#include <map>
#include <string>

namespace testsupport {

// Path -> type, size, inode and modification time.
using FileStates = std::map<std::string, std::string>;

// The entry at path and, for a folder, everything under it (links not
// followed); nothing when it is not there.
void AddTreeStates(FileStates& states, const std::string& path);
FileStates TreeStates(const std::string& path);
// One line a difference ("  made:    <path>", "  changed: ", "  removed: "); "" for none.
std::string StatesDiffer(const FileStates& before, const FileStates& after);

} // namespace testsupport
