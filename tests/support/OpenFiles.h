#pragma once
// What a process holds open, seen from outside through /proc: how a test
// knows that another process has reached a file (a lock it now waits on)
// without a time-out deciding.
#include <string>

namespace testsupport {

// How many of the process's descriptors name the file (the same file, by
// device and inode); 0 when the process or the file is gone.
int OpenCount(int pid, const std::string& path);

} // namespace testsupport
