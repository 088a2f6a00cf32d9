/*
 * Adds an inbound allow rule for a program by writing one REG_SZ value under the firewall rules
 * key of the HKLM hive. The value is named by an upper-cased, braced id read from the kernel's
 * random uuid file.
 */
#include "framework/platform/Firewall.h"

#include "framework/platform/Registry.h"
#include "framework/text/CaseFold.h"

#include <fstream>

namespace platform {

namespace {

// Windows names each rule's value with a GUID.
std::string NewRuleId() {
    std::ifstream in("/proc/sys/kernel/random/uuid");
    std::string uuid;
    std::getline(in, uuid);
    return "{" + text::UpperAscii(uuid) + "}";
}

} // namespace

std::error_code AddInboundProgramRule_sys(const std::string& ruleName, const std::string& programPath) {
    // The rule is '|'-separated fields ending in '|', with programPath and ruleName inserted as
    // given.
    const std::string rule = "v2.30|Action=Allow|Active=TRUE|Dir=In|App=" + programPath + "|Name=" + ruleName + "|";
    std::error_code ec;
    // Only ec carries the outcome of the write; its bool result is dropped.
    RegWriteValue_sys(RegRoot::LocalMachine, kFirewallRulesKey, NewRuleId(), RegValue::Sz(rule), ec);
    return ec;
}

} // namespace platform
