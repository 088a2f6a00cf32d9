#pragma once
// One self-update of a program file at a time: an exclusive flock on its lock
// file ("<name>.updlock" beside it), taken once an update is found needed and
// held until the new file is in place and its restart command has started;
// the command that copies the file in after the updater's end inherits the
// lock and holds it until then. A second updater of the same file waits for
// it and then looks again (the file is current by then), or skips the update
// when the wait runs out. The file is never removed: a third updater could
// otherwise lock a new file while the second still holds the old one.
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <string>

struct TUpdSelfLock {
    enum class State {
        Held,    // fd holds the lock (close-on-exec) while it lives
        Busy,    // another updater still held it after the wait
        Refused, // the name is no regular file (a FIFO, link, folder, device): never opened or kept
        Failed,  // the file could not be opened
    };
    State state = State::Failed;
    platform::UniqueFd fd;
    std::string reason; // why not, in the user's words (Refused, Failed)
};

// Opens the lock file (made when missing) and takes the lock, waiting at most
// `wait`. The open never blocks, whatever another user left under the name.
TUpdSelfLock TakeUpdSelfLock(const std::string& lockFile, std::chrono::milliseconds wait);
