#pragma once
// The machine's firewall. Windows keeps its rules as values under the
// registry key below (one value a rule, "v2.30|Action=Allow|...|Name=...|"),
// and the program adds its inbound rule through "netsh advfirewall".
//
// Linux has no per-program inbound rule: the POSIX stand-in only records the
// rule under that key, in the form Windows writes, so that the program finds
// it registered. No firewall is changed.
#include <string>
#include <system_error>

namespace platform {

inline constexpr const char* kFirewallRulesKey =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules";

// An inbound rule that allows the program (full path) under ruleName.
std::error_code AddInboundProgramRule_sys(const std::string& ruleName, const std::string& programPath);

} // namespace platform
