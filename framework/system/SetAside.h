#pragma once
// Setting a file or folder aside while its successor comes in, then putting
// it back or dropping it: the one mechanism behind a fetched folder's swap,
// an unpack's move-in and the replace of a system client file. Every move is
// a rename that never replaces: what was set aside goes back only where its
// name is free, and is dropped after a kill only once its successor's name
// is on disk.
// The folders the program makes for this are free when made (mkdtemp) and
// carry a mark file of the program's own that says what they are for. A
// folder without the mark is the administrator's, whatever its name (a
// backup kept by hand, a leftover of an earlier version): never moved or
// deleted.
#include <string>
#include <system_error>
#include <vector>

namespace setaside {

// Moves path to asideName, a name that must be free; the folder asideName
// goes into is made when missing.
bool SetAside(const std::string& path, const std::string& asideName, std::error_code& ec);

// Moves what was set aside back to path, a name that must be free. Not put
// on disk: the caller flushes path's folder when its step needs it.
bool PutBack(const std::string& asideName, const std::string& path, std::error_code& ec);

// Removes what was set aside: a file, or a folder with all it holds.
bool Drop(const std::string& asideName, std::error_code& ec);

// What a kill left set aside: back under path when that name is free, else
// dropped, its successor being in place (that name is put on disk first, so
// a power cut cannot take both). False when neither could be done; then it
// is still where it was.
enum class Settled { PutBack, Dropped };
bool Settle(const std::string& asideName, const std::string& path, Settled& how, std::error_code& ec);

// A name that nothing has now: prefix followed by a unique part. For a file
// set aside beside its successor; the rename that takes it never replaces.
std::string FreeName(const std::string& prefix);

// The regular files (not links) named as FreeName names for prefix,
// followed by suffix: what a kill may have left under such names, and
// nothing else of that folder. Their paths, sorted.
std::vector<std::string> FreeNamedFiles(const std::string& prefix, const std::string& suffix = "");

// Makes a folder of the program's own in parent (with trailing delimiter):
// namePrefix followed by a unique part, with the mark of `role` in it on
// disk before it is returned. Empty with ec set when it cannot be made.
std::string MakeMarkedFolder(const std::string& parent, const std::string& namePrefix, const std::string& role,
                             std::error_code& ec);

// The folders of parent (with trailing delimiter) named namePrefix followed
// by a unique part that are folders, not links, and carry the mark of role;
// their paths (without trailing delimiter), sorted.
std::vector<std::string> MarkedFolders(const std::string& parent, const std::string& namePrefix,
                                       const std::string& role);

} // namespace setaside
