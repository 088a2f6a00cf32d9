#pragma once
// The open descriptors of the machine's processes, as /proc shows them: what
// finds the holders of a file and of a listening socket alike.
#include <functional>

namespace platform {

// Calls visit for each open descriptor of each process whose descriptors this
// program may look into (a process that ends meanwhile, or another user's,
// has none): its pid, a descriptor of its /proc/<pid>/fd folder for the *at
// calls, and the descriptor's name there. visit answers whether to go on with
// that process (False: on to the next one).
void ForEachOpenDescriptor(const std::function<bool(int pid, int fdFolder, const char* name)>& visit);

} // namespace platform
