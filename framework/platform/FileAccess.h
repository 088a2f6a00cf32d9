#pragma once
// What the calling process may do with a file by its permissions, asked
// before an action that would fail half-way: a program it is to start, a
// configuration it is to rewrite in place of the old one.
#include <string>

namespace platform {

// A regular file (a link followed) that the process may execute.
bool MayExecute(const std::string& path);
// The file may be replaced as a whole: it and its folder may be written.
bool MayReplace(const std::string& path);

} // namespace platform
