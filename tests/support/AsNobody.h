#pragma once
// A call made by another user: run in a forked child that becomes the user
// nobody (which needs root) and holds none of the test's open files, its
// answer sent back through a pipe. For what a process may not see of another
// user's processes and files.
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

// The process may become another user (it runs as root).
bool CanBecomeNobody();

// What fn answered in a child running as nobody; nullopt when the child
// could not become nobody or gave no answer (a child that hangs is killed
// after a minute, a guard and no measure of time).
std::optional<std::string> AnswerAsNobody(const std::function<std::string()>& fn);

} // namespace testsupport
