#pragma once
// The program's inbound firewall rule, added at start-up when the machine
// has none for it yet (so that the program's downloads are not blocked).
#include <string>

namespace firewall {

// "Allow " and the executable's file name without folder and extension.
std::string RuleName(const std::string& exePath);
// The netsh command that adds the rule on Windows (and the text logged).
std::string RuleCommand(const std::string& exePath);
// Some value under the firewall rules key holds ruleName (letter case
// counts). A key that cannot be read holds no rule.
bool RuleRegistered(const std::string& ruleName);
// Adds the rule; false with the system's error text in error.
bool AddRule(const std::string& exePath, std::string& error);

} // namespace firewall
