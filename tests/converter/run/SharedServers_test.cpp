// Which other databases of the list a conversion would leave without a
// server: the entries on the source's port and on the new server's port,
// the source's own file under any spelling left out.
#include "converter/run/SharedServers.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using Style = T_FileName::Style;

namespace {

TDatabaseEntry Entry(const std::string& alias, const std::string& file, const std::string& port) {
    return {alias, "127.0.0.1", port, "3.0", file};
}

// Lines reports a server by its DisplayName, so the expected lines read "Firebird Server -
// DefaultInstance" or "Firebird Server - V4vok"; ServiceName is filled but never shows in them.
TFirebirdItem Server(const std::string& displayName, const std::string& port) {
    TFirebirdItem item;
    item.ServiceName = "FirebirdServer" + displayName;
    item.DisplayName = "Firebird Server - " + displayName;
    item.FirebirdPort = port;
    return item;
}

// What Find gives, one line per database: "<old|new> <name> <port>: <alias> <file>".
std::vector<std::string> Lines(const std::vector<TSharedServer>& servers) {
    // Flattens the result in Find's own order, servers first and then each server's databases, so
    // a case checks which databases are named, their order (old before new in OnBothPorts) and the
    // server each is put under. An empty alias leaves two spaces, as in the noalias line.
    std::vector<std::string> lines;
    for (const TSharedServer& s : servers)
        for (const TDatabaseEntry& db : s.databases)
            lines.push_back(std::string(s.source ? "old " : "new ") + s.name + " " + s.port + ": " + db.alias + " " +
                            db.file);
    return lines;
}

// One call of Find. The list is the whole database list, and sourcePort is both the argument and
// the old server's port. When newInstalled is false the new server is passed as null and newPort
// plays no part. Expected holds the lines in Lines' format.
struct FindCase {
    const char* name;
    std::vector<TDatabaseEntry> list;
    std::string sourcePort;
    bool newInstalled;
    std::string newPort;
    std::vector<std::string> expected;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

// The source's file and its own entry on port 3051; no case expects this entry among the results.
const std::string kSource = "/data/main.fdb";
const TDatabaseEntry kSourceEntry = Entry("main", kSource, "3051");

class FindShared : public testing::TestWithParam<FindCase> {};

} // namespace

// The old server always carries the source's port, even when it is empty: in AnEmptyPortIs3050 the
// result still names port 3050. Posix style makes letter case part of a name.
TEST_P(FindShared, NamesTheOtherDatabasesOnThePortsTakenAway) {
    const FindCase& c = GetParam();
    // Both servers are built anew for each case, and only their ports come from the case.
    const TFirebirdItem oldServer = Server("DefaultInstance", c.sourcePort);
    const TFirebirdItem newServer = Server("V4vok", c.newPort);
    EXPECT_EQ(Lines(sharedservers::Find(c.list, kSource, c.sourcePort, &oldServer,
                                        c.newInstalled ? &newServer : nullptr, Style::Posix)),
              c.expected);
}

// Each case changes one thing about which entries share a port with the source or the new server;
// the comments above the cases say what that thing is.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindShared,
    testing::Values(
        FindCase{"AloneOnItsServer", {kSourceEntry, Entry("four", "/data/four.fdb", "3060")}, "3051", false, "", {}},
        FindCase{"AnotherOnTheSourcesPort",
                 {Entry("buh", "/data/buh.fdb", "3051"), kSourceEntry, Entry("far", "/data/far.fdb", "3070")},
                 "3051",
                 false,
                 "",
                 {"old Firebird Server - DefaultInstance 3051: buh /data/buh.fdb"}},
        // The list's own spelling of a port, and the default for none.
        FindCase{"PortsCompareAsNumbers",
                 {Entry("lead", "/data/lead.fdb", "03051"), kSourceEntry},
                 "3051",
                 false,
                 "",
                 {"old Firebird Server - DefaultInstance 3051: lead /data/lead.fdb"}},
        FindCase{"AnEmptyPortIs3050",
                 {Entry("def", "/data/def.fdb", "3050"), Entry("main", kSource, "3050")},
                 "",
                 false,
                 "",
                 {"old Firebird Server - DefaultInstance 3050: def /data/def.fdb"}},
        // The source listed twice under other spellings is still itself.
        FindCase{"TheSourceUnderOtherSpellings",
                 {kSourceEntry, Entry("again", "/data/./main.fdb", "3051"), Entry("dbl", "/data//main.fdb", "3051"),
                  Entry("up", "/data/x/../main.fdb", "3051")},
                 "3051",
                 true,
                 "3060",
                 {}},
        // Here letter case names another file.
        FindCase{"LetterCaseNamesAnotherFile",
                 {kSourceEntry, Entry("upper", "/data/MAIN.fdb", "3051")},
                 "3051",
                 false,
                 "",
                 {"old Firebird Server - DefaultInstance 3051: upper /data/MAIN.fdb"}},
        FindCase{"AnotherOnTheNewServersPort",
                 {kSourceEntry, Entry("four", "/data/four.fdb", "3060"), Entry("", "/data/noalias.fdb", "3060")},
                 "3051",
                 true,
                 "3060",
                 {"new Firebird Server - V4vok 3060: four /data/four.fdb",
                  "new Firebird Server - V4vok 3060:  /data/noalias.fdb"}},
        FindCase{"OnBothPorts",
                 {Entry("four", "/data/four.fdb", "3060"), kSourceEntry, Entry("buh", "/data/buh.fdb", "3051")},
                 "3051",
                 true,
                 "3060",
                 {"old Firebird Server - DefaultInstance 3051: buh /data/buh.fdb",
                  "new Firebird Server - V4vok 3060: four /data/four.fdb"}},
        // Without a new server installed, nothing is on its port yet.
        FindCase{"NoNewServerYet", {kSourceEntry, Entry("four", "/data/four.fdb", "3060")}, "3051", false, "3060", {}},
        // A new server set to the source's port by hand: its databases are named once.
        FindCase{"TheNewServerOnTheSourcesPort",
                 {kSourceEntry, Entry("buh", "/data/buh.fdb", "3051")},
                 "3051",
                 true,
                 "3051",
                 {"old Firebird Server - DefaultInstance 3051: buh /data/buh.fdb"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that are there are told apart by what they are, not by their names;
// names of files that are not there by their spelling.
TEST(SharedServersSameFile, ByIdentityWhenThereElseByName) {
    // Real files on disk: main.fdb, a symbolic link and a hard link to it, and a separate copy.
    testsupport::TempDir dir;
    const std::string file = dir / "main.fdb";
    testsupport::WriteBytes(file, "db");
    fs::create_symlink(file, dir / "link.fdb");
    fs::create_hard_link(file, dir / "hard.fdb");
    testsupport::WriteBytes(dir / "copy.fdb", "db");
    // The link and the hard link reach the same file under another name; the copy has equal bytes
    // but is another file.
    EXPECT_TRUE(sharedservers::SameFile(file, dir / "link.fdb"));
    EXPECT_TRUE(sharedservers::SameFile(file, dir / "hard.fdb"));
    // A doubled separator and a "." part still spell main.fdb.
    EXPECT_TRUE(sharedservers::SameFile(file, dir.path() + "//./main.fdb"));
    EXPECT_FALSE(sharedservers::SameFile(file, dir / "copy.fdb"));
    EXPECT_FALSE(sharedservers::SameFile(file, dir / "MAIN.fdb"));
    EXPECT_FALSE(sharedservers::SameFile(file, dir / "gone.fdb"));

    // Names of files that do not exist, compared by spelling under each style. Posix keeps letter
    // case, and ".", "//" and "x/.." fold away. Windows ignores case, including in a "\\server"
    // prefix. A single leading backslash is not that prefix, and another drive letter is another
    // file.
    struct {
        const char* a;
        const char* b;
        Style style;
        bool same;
    } cases[] = {
        {"/gone/a.fdb", "/gone/./a.fdb", Style::Posix, true},
        {"/gone/a.fdb", "/gone//x/../a.fdb", Style::Posix, true},
        {"/gone/a.fdb", "/gone/A.fdb", Style::Posix, false},
        {"/gone/a.fdb", "/gone/b/a.fdb", Style::Posix, false},
        {"D:\\Data\\Base.fdb", "d:\\data\\BASE.FDB", Style::Windows, true},
        {"D:\\Data\\Base.fdb", "D:\\Data\\\\.\\Base.fdb", Style::Windows, true},
        {"\\\\srv\\share\\base.fdb", "\\\\SRV\\share\\base.fdb", Style::Windows, true},
        {"\\\\srv\\share\\base.fdb", "\\srv\\share\\base.fdb", Style::Windows, false},
        {"D:\\Data\\Base.fdb", "E:\\Data\\Base.fdb", Style::Windows, false},
    };
    // On a failure both names are printed, so the failing pair can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(sharedservers::SameFile(c.a, c.b, c.style), c.same) << c.a << " " << c.b;
}
