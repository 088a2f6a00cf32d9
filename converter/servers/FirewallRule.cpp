/*
 * Checks for the program's inbound firewall rule and adds it. RuleName builds the rule's name from
 * the executable's file name, and RuleRegistered looks for that name in the registry's firewall
 * rule values. AddRule creates the rule through the platform call, while RuleCommand gives the
 * equivalent netsh text.
 */
#include "converter/servers/FirewallRule.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/Firewall.h"
#include "framework/platform/SystemError.h"
#include "framework/system/T_FileName.h"
#include "framework/system/T_RegWin.h"

#include <vector>

namespace firewall {

namespace {
// The trailing backslash lets a value name be appended directly in RuleRegistered.
const std::string kRulesKey = std::string("HKEY_LOCAL_MACHINE\\") + platform::kFirewallRulesKey + "\\";
}

std::string RuleName(const std::string& exePath) { return "Allow " + T_FileName::ExtractFileName(exePath); }

std::string RuleCommand(const std::string& exePath) {
    return "netsh advfirewall firewall add rule name=\"" + RuleName(exePath) + "\" dir=in action=allow program=\"" +
           exePath + "\"";
}

bool RuleRegistered(const std::string& ruleName) {
    std::vector<std::string> names;
    T_RegWin::ListValName(kRulesKey, names);
    for (const std::string& name : names) {
        try {
            // A substring match: any value whose text contains the name counts, so "Allow conv"
            // would be found inside a value holding "Allow converter".
            if (T_RegWin::ValStrGet(kRulesKey + name).find(ruleName) != std::string::npos)
                return true;
        } catch (const ERegistryException& e) {
            // A value that is no text is no rule of ours.
            WriteLog("Warning: firewall.RuleRegistered: " + name + ": " + e.what());
        }
    }
    return false;
}

bool AddRule(const std::string& exePath, std::string& error) {
    const std::error_code ec = platform::AddInboundProgramRule_sys(RuleName(exePath), exePath);
    // On success error is cleared, so no earlier text stays in it.
    error = ec ? platform::OsErrorText(ec) : std::string();
    return !ec;
}

} // namespace firewall
