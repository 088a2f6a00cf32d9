#pragma once
// Where a file the run keeps aside goes (the replaced source, a failed new
// database, a journal that cannot be completed): its name with "_" and the
// time stamp (yyyymmdd_hhnnss) before the extension, and when a file has
// that name already (another run in the same second, or the administrator),
// the first free one of "_2", "_3", ... after the stamp. The name is taken
// by a rename that never replaces: one taken meanwhile makes it try the
// next, so a kept name never names a file it did not move there.
#include <functional>
#include <string>
#include <system_error>

namespace keptfile {

// The kept name of file for the stamp ("_yyyymmdd_hhnnss") and the
// counter (1: none).
std::string Name(const std::string& file, const std::string& stamp, int n = 1);

// Renames from to the first free kept name of basis (the name the kept
// name is made from). before(name), when given, runs before each rename is
// tried (a journal records it there); False from it stops. The name taken;
// empty when none was, the system's reason in ec (none when before
// refused).
std::string Move(const std::string& from, const std::string& basis, std::error_code& ec,
                 const std::function<bool(const std::string& name)>& before = {});

// Why Move took no name, in the user's words.
std::string Reason(const std::error_code& ec);

} // namespace keptfile
