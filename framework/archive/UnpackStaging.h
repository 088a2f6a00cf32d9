#pragma once
// An unpack that is all or nothing. The entries are written into a hidden
// folder of their own inside the target folder (same file system, so every
// move is a rename) and only when the whole archive was read intact is that
// folder's content moved in: folders merge with folders already there,
// anything else replaces what has its name. Should a move fail, whatever was
// replaced is put back and whatever was moved in is taken out again, so the
// target either stays as it was or holds the whole archive. What is moved
// in is on disk first, and so are the moves once they are complete: a power
// cut never leaves names in the target whose content was never written.
// What a name replaced waits at the same relative path in the staging
// folder's "aside/" (SetAside.h), which the staging holds locked while it
// lives; the staging folder is free when made and carries the program's
// mark, and a folder without it is never taken for one. After a kill the
// next unpack into the target finishes a move-in that had begun (its
// entries were all on disk), then puts each entry aside back when its name
// is free, and drops it when its successor is in place. A completion that
// fails again is never undone: it keeps everything for the next attempt.
#include "framework/platform/UniqueFd.h"

#include <optional>
#include <string>
#include <system_error>

class TUnpackStaging {
public:
    struct Failure {
        std::string entry;    // the name, relative to the target, that could not be placed
        std::error_code code; // the system's error; none when the unpack refused the name itself
        std::string reason;   // the user's words (Russian)
    };

    // Completes the unpacks into folder (with trailing delimiter) that a
    // kill cut short, as said above; the staging folders of unpacks still
    // under way are left alone. What it could not put back is logged and
    // kept. A move-in it could not finish is the failure: the folder then
    // holds old and new files side by side until a later attempt succeeds,
    // and no other unpack may go into it.
    static std::optional<Failure> Settle(const std::string& folder);

    // Makes the staging folder inside folder (with trailing delimiter);
    // throws std::system_error when it cannot.
    explicit TUnpackStaging(const std::string& folder);
    // Removes the staging folder with whatever is still in it, except what a
    // failed move could not put back.
    ~TUnpackStaging();
    TUnpackStaging(const TUnpackStaging&) = delete;
    TUnpackStaging& operator=(const TUnpackStaging&) = delete;

    // Where the entries are written, with trailing delimiter.
    const std::string& Folder() const { return new_; }
    // Puts every unpacked file and folder on disk (fsync), then moves them
    // into the target folder and puts the moves on disk; on failure the
    // target is as it was before.
    std::optional<Failure> MoveIn();

private:
    // A killed unpack's staging folder (root, with trailing delimiter) taken
    // over by Settle, which holds its lock and removes it.
    TUnpackStaging(const std::string& folder, const std::string& root);

    std::string target_;
    std::string root_; // the staging folder itself
    std::string new_;  // the unpacked entries
    std::string old_;  // what they replace, at their own relative paths, until the move is complete
    bool oldKept_ = false; // something in old_ could not be put back
    platform::UniqueFd lock_; // on root_: the unpack is under way
    bool adopted_ = false;
};
