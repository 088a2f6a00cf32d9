/*
 * Tests that the firewall module turns an executable path into a rule name and a netsh command,
 * writes the rule as a text value under the firewall rules key, and finds it there again by its
 * exact name. Each test runs on the temporary machine of MachineRootTest, so the key starts with
 * no rules. RuleRegistered reads the string values under kRules, and AddRule reports through its
 * error out-parameter.
 */
#include "converter/servers/FirewallRule.h"

#include "framework/system/T_RegWin.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FileBytes.h"

#include <filesystem>

namespace {
// The trailing backslash lets a value name be appended directly, as in kRules + "{1}".
const std::string kRules =
    "HKEY_LOCAL_"
    "MACHINE\\SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules\\";
}

class FirewallRuleTest : public MachineRootTest {};

TEST_F(FirewallRuleTest, NameAndCommandComeFromTheExecutable) {
    EXPECT_EQ(firewall::RuleName("/opt/Tovan/Convertor/dbconvertor"), "Allow dbconvertor");
    // The extension is dropped, so "dbconvertor.bin" gives the same rule name as the bare file.
    EXPECT_EQ(firewall::RuleName("/opt/Tovan/Convertor/dbconvertor.bin"), "Allow dbconvertor");
    EXPECT_EQ(firewall::RuleCommand("/opt/Tovan/Convertor/dbconvertor"),
              "netsh advfirewall firewall add rule name=\"Allow dbconvertor\" dir=in action=allow "
              "program=\"/opt/Tovan/Convertor/dbconvertor\"");
}

TEST_F(FirewallRuleTest, AnAddedRuleIsFoundRegistered) {
    const std::string exe = layout_.executable;
    EXPECT_FALSE(firewall::RuleRegistered("Allow dbconvertor"));
    // The error starts non-empty so that the check below proves a successful AddRule clears it
    // rather than leaving it as it was.
    std::string error = "stale";
    ASSERT_TRUE(firewall::AddRule(exe, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(firewall::RuleRegistered("Allow dbconvertor"));
    EXPECT_FALSE(firewall::RuleRegistered("allow dbconvertor")); // letter case counts

    std::vector<std::string> names;
    ASSERT_TRUE(T_RegWin::ListValName(kRules, names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].size(), 38u); // {GUID}, as Windows names its rules
    EXPECT_EQ(T_RegWin::ValStrGet(kRules + names[0]),
              "v2.30|Action=Allow|Active=TRUE|Dir=In|App=" + exe + "|Name=Allow dbconvertor|");
}

TEST_F(FirewallRuleTest, OtherRulesAndValuesThatAreNoTextDoNotCount) {
    T_RegWin::ValStrSet(kRules + "{1}", "v2.30|Action=Allow|Dir=In|Name=Allow gbak|");
    // An integer value under the key is passed over rather than read as a rule.
    T_RegWin::ValIntSet(kRules + "{2}", 1);
    EXPECT_FALSE(firewall::RuleRegistered("Allow dbconvertor"));
    T_RegWin::ValStrSet(kRules + "{3}", "v2.30|Action=Allow|Dir=In|Name=Allow dbconvertor|");
    EXPECT_TRUE(firewall::RuleRegistered("Allow dbconvertor"));
}

TEST_F(FirewallRuleTest, AddingReportsARegistryItCannotWrite) {
    // A regular file at the path where the registry would be stored makes the write fail. The
    // error must then carry the system's text, and no rule may be left registered.
    std::filesystem::create_directories(Root() + "Tovan");
    testsupport::WriteBytes(Root() + "Tovan/registry", "a file in the way");
    std::string error;
    EXPECT_FALSE(firewall::AddRule(layout_.executable, error));
    EXPECT_NE(error.find("System Error.  Code: "), std::string::npos) << error;
    EXPECT_FALSE(firewall::RuleRegistered("Allow dbconvertor"));
}
