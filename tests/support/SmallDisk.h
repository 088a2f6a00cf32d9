#pragma once
// A small file system of its own at a folder, to run out of room on demand:
// a tmpfs of the given size (and, when given, number of files and folders)
// mounted over the folder in a mount namespace of the calling thread's own,
// whose mounts are private, so the machine never sees it; unmounted when the
// object dies. The mount is seen by this thread and by the threads and
// processes it starts afterwards (a download's worker, the program), not by
// those started before. Needs root (or a user namespace of the test's own).
#include <cstdint>
#include <string>

namespace testsupport {

class SmallDisk {
public:
    SmallDisk(std::string folder, int64_t bytes, int64_t inodes = 0);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Remounts with another size, keeping what it holds: room again.
    void Resize(int64_t bytes);
    // Bytes free on it now.
    int64_t FreeBytes() const;
    // Takes all but `left` bytes of the free room with a file of its own.
    void FillUpTo(int64_t left);

private:
    std::string folder_;
    int64_t inodes_;
};

// Grows `file` (made when missing) until all but `left` bytes of its file
// system's free room are taken.
void FillUpTo(const std::string& file, int64_t left);

} // namespace testsupport
