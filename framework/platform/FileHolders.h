#pragma once
// Who has a file open. Windows names the program that holds a file when it
// refuses to move it; here the refusal comes from a flock, which says only
// that someone holds it. The holders are found the way fuser does: a process
// whose /proc/<pid>/fd has a descriptor of the file's device and inode.
#include <string>
#include <vector>

namespace platform {

struct FileHolder {
    int pid = 0;
    // Target of /proc/<pid>/exe; empty when it cannot be read.
    std::string exe;
};

// The processes with a descriptor of the file at path open (a link at path
// followed), each once. A process whose
// descriptors cannot be read (another user's, or one that ended meanwhile)
// is left out; none when the file is not there. Only looks: never opens the
// file or a descriptor, so it cannot block on a FIFO or change a lock.
std::vector<FileHolder> FileHolders(const std::string& path);

} // namespace platform
