#pragma once
// A fault-injecting shim for the file calls of a test program: while a
// FaultShim lives, the calls it names fail or cut short for one file or
// folder, as a full, broken or lying file system would; every other call goes
// to the C library unchanged. Only programs linked with the object library
// testsupport_faultshim have it (see FaultShim.cpp for how it takes the calls).
#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

enum class Fault {
    CopyRangeShort,     // copy_file_range copies at most `bytes` per call
    CopyRangeEndsEarly, // copy_file_range answers 0 (the end) from offset `bytes` on
    SourceEndsEarly,    // copy_file_range and read both answer 0 from offset `bytes` on
    FsyncFails,         // fsync and fdatasync fail with EIO
    RenameAcross,       // renameat2 fails with EXDEV, as between two file systems
    NoRenameExchange,   // renameat2 with RENAME_EXCHANGE fails with EINVAL, as where the file system has none
    KilledAtRename,     // rename or renameat2 of a name starting with the path ends the process (SIGKILL)
                        // instead: a kill between two renames
    BeforeMkdtemp,      // mkdtemp runs the fault's action first (once), for a template starting with the path
    BeforeRename,       // rename or renameat2 from or to the path itself runs the fault's action first, once,
                        // at the first such call after `skip` of them
    AfterRename,        // the same, right after the call
    AfterLstat,         // lstat of the path itself runs the fault's action right after it answered (once)
    AfterUnlink,        // unlink or unlinkat of the path itself runs the fault's action right after it, once,
                        // at the first such call after `skip` of them: a kill between a removal and the next
    UnlinkFails,        // unlink or unlinkat of the path itself fails with EACCES, the name left as it is
};

class FaultShim {
public:
    // Arms the fault for path: the file or folder itself, or a name made
    // beside it (path followed by "."), such as a temporary file. Up to four
    // faults at a time. While any is armed, reflinks (FICLONE) are refused, so
    // that a copy takes the calls the faults are on.
    FaultShim(Fault fault, const std::string& path, int64_t bytes = 0);
    // BeforeMkdtemp, BeforeRename, AfterRename, AfterLstat, AfterUnlink: what
    // runs at that call, on the calling thread; the renames' and unlinks'
    // `skip`: how many such calls pass first.
    FaultShim(Fault fault, const std::string& path, std::function<void()> action, int skip = 0);
    ~FaultShim();
    FaultShim(const FaultShim&) = delete;
    FaultShim& operator=(const FaultShim&) = delete;

    // How many calls the fault changed so far: a test that expects the fault
    // to have been met checks it is not 0.
    int Hits() const;

private:
    int slot_;
};

} // namespace testsupport
