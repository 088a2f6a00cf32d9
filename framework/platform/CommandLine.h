#pragma once
// A Windows command line (a service's ImagePath, for one) cut into its
// arguments. The program never hands such a line to a shell: the arguments
// go to the process as they are.
#include <string>
#include <vector>

namespace platform {

// Blanks and tabs separate arguments; double quotes group and are removed;
// 2n backslashes before a quote give n backslashes and a grouping quote,
// 2n+1 give n backslashes and a literal quote; other backslashes are kept
// (the rules of CommandLineToArgvW, so POSIX paths pass unchanged).
std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace platform
