// Whether the running Windows counts as old: the decision as a table of the
// reported version and the registry's values, the real major version behind
// a reported 6.2, and the answer on a machine as the seed makes it.
#include "framework/platform/OsVersion.h"
#include "framework/system/FuncsSkin.h"
#include "framework/system/T_RegWin.h"
#include "tests/framework/system/MachineRootFixture.h"

#include <ostream>

namespace {

using platform::OsPlatform;
using platform::OsVersion;

// One row of the decision table: the version the system reports, the registry's values, and the
// real major version and oldness expected from them.
struct WindowsCase {
    const char* name;
    OsVersion reported;
    // Holds the optional CurrentMajorVersionNumber, the optional CurrentVersion text and a product
    // name, in that order as the rows fill them; {} leaves all of them absent.
    TWinNtCurrentVersion values;
    int realMajor;
    bool old;
};

// gtest prints a failing parameter through this, showing its name and not raw bytes.
void PrintTo(const WindowsCase& c, std::ostream* os) { *os << c.name; }

class WindowsVersion : public testing::TestWithParam<WindowsCase> {};

// NT 6.2 is what most rows report, so their real version must come from the registry values.
const OsVersion kNt62{OsPlatform::WindowsNT, 6, 2};

} // namespace

TEST_P(WindowsVersion, RealMajorVersionAndOldness) {
    const WindowsCase& c = GetParam();
    // The major version is checked apart from oldness, so a wrong decision can be told from a
    // wrong number.
    EXPECT_EQ(RealWinMajorVersion(c.reported, c.values), c.realMajor);
    EXPECT_EQ(OldWindows(c.reported, c.values), c.old);
}

// Windows81Reporting62 and NoMajorNumberCurrentVersion63 hold the same reported version and
// CurrentVersion "6.3" and differ only in the product name, yet one is old and one is not, so the
// name takes part in the decision. Rows without registry values fall back to the reported major,
// where the 9x rows are old and Win32s is not. Each row's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsVersion,
    testing::Values(
        WindowsCase{"Windows10Reporting62", kNt62, {10u, "6.3", "Windows 10 Pro"}, 10, false},
        WindowsCase{"Windows81Reporting62", kNt62, {std::nullopt, "6.3", "Windows 8.1 Pro"}, 6, true},
        WindowsCase{"Windows8", kNt62, {std::nullopt, "6.2", "Windows 8 Enterprise"}, 6, true},
        WindowsCase{"Windows7", {OsPlatform::WindowsNT, 6, 1}, {std::nullopt, "6.1", "Windows 7 Professional"}, 6,
                    true},
        // Without CurrentMajorVersionNumber the number before the "." of
        // CurrentVersion is the real major version: 6 is level 4, not old.
        WindowsCase{"NoMajorNumberCurrentVersion63", kNt62, {std::nullopt, "6.3", "Windows Server 2012 R2"}, 6,
                    false},
        // A CurrentVersion that is no number gives 2, and 6.2 with a real 2 is old.
        WindowsCase{"CurrentVersionNoNumber", kNt62, {std::nullopt, "шесть", "Windows Server"}, 2, true},
        WindowsCase{"NeitherValue", kNt62, {std::nullopt, std::nullopt, ""}, 6, false},
        WindowsCase{"Windows10Reporting10", {OsPlatform::WindowsNT, 10, 0}, {10u, "6.3", "Windows 10 Pro"}, 10,
                    false},
        WindowsCase{"Windows11", kNt62, {10u, "6.3", "Windows 10 Pro"}, 10, false},
        WindowsCase{"RealMajorOther", kNt62, {11u, "6.3", "Windows"}, 11, true},
        WindowsCase{"Vista", {OsPlatform::WindowsNT, 6, 0}, {}, 6, true},
        WindowsCase{"Windows81Reporting63", {OsPlatform::WindowsNT, 6, 3}, {}, 6, true},
        WindowsCase{"WindowsXP", {OsPlatform::WindowsNT, 5, 1}, {}, 5, true},
        WindowsCase{"Windows98", {OsPlatform::Windows9x, 4, 10}, {}, 4, true},
        WindowsCase{"WindowsME", {OsPlatform::Windows9x, 4, 90}, {}, 4, true},
        WindowsCase{"Win32s", {OsPlatform::Win32s, 3, 10}, {}, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test runs on a freshly seeded emulated machine.
class FuncsSkinMachine : public MachineRootTest {};

TEST_F(FuncsSkinMachine, TheSeededMachineIsACurrentWindowsAndNotOld) {
    const OsVersion reported = platform::ReportedOsVersion_sys();
    EXPECT_EQ(reported.platform, OsPlatform::WindowsNT);
    EXPECT_EQ(reported.major, 6);
    EXPECT_EQ(reported.minor, 2);
    // The seed reports 6.2 while its registry values give a real major of 10, so it is not old.
    EXPECT_EQ(GetRealWinMajorVersion(), 10);
    EXPECT_FALSE(IsOldWindows());
}

TEST_F(FuncsSkinMachine, AWindows7RegistryIsReportedAsItIs) {
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\";
    // With the numbered values gone, CurrentVersion is the only source left, as on Windows 7; a
    // failed delete would leave major 10 in place, hence ASSERT.
    ASSERT_TRUE(T_RegWin::Del(key + "CurrentMajorVersionNumber"));
    ASSERT_TRUE(T_RegWin::Del(key + "CurrentMinorVersionNumber"));
    // The reported version follows this string: "6.1" gives major 6 and minor 1.
    T_RegWin::ValStrSet(key + "CurrentVersion", "6.1");
    const OsVersion reported = platform::ReportedOsVersion_sys();
    EXPECT_EQ(reported.major, 6);
    EXPECT_EQ(reported.minor, 1);
    // The values are read back from the changed registry, so both inputs of the decision come from
    // the same machine.
    EXPECT_TRUE(OldWindows(reported, ReadWinNtCurrentVersion()));
}
