#pragma once
// What the tool's parameters may hold. A value that cannot be read is named
// with the reason before anything acts on it: read some other way, a
// mistyped "FirebirdNum" turned a conversion into an optimisation, and a
// mistyped "timeout" ran the operation without the delay that lets the
// replication program end first.
#include <chrono>
#include <optional>
#include <string>

namespace paramvalues {

// A delay of the "timeout" parameter: the longest one the Windows build's
// milliseconds can hold.
inline constexpr long long kMaxDelaySeconds = 2147483;

// The start delay of a "timeout" text: none for an empty one; nullopt for
// one that is no whole number of seconds from 0 to kMaxDelaySeconds.
std::optional<std::chrono::seconds> Delay(const std::string& cfTimeout);

// Why the value cannot be read, empty when it can (checks for T_Param).
// "FirebirdNum": empty (the source's version), or beginning with the digit
// of a major version.
std::string FirebirdNumRefusal(const std::string& cfValue);
std::string TimeoutRefusal(const std::string& cfValue);

} // namespace paramvalues
