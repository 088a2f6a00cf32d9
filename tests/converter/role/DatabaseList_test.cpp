// The product's database list: which entry a start takes, and how its
// server text becomes a local host and a port.
#include "converter/role/DatabaseList.h"
#include "framework/text/CodePage.h"
#include "tests/converter/ConverterFixture.h"

namespace {

// One row of the table: the list file's text, the alias as Read receives it, the alias Read leaves
// behind, the choice it should return and log lines that must be among the messages; name also
// labels the case in output and in the test's name.
struct ListCase {
    const char* name;
    std::string content; // the whole file; empty: no file
    std::string alias;   // given on the command line or in the INI file
    // Read takes the alias by reference and rewrites it to the spelling found in the list, so
    // "base1" comes back as "BASE1" and an empty alias as the alias of the entry chosen.
    std::string aliasAfter;
    TDatabaseChoice expected;
    std::vector<std::string> logged; // among the log's messages
};

// GoogleTest prints a parameter through this overload, so a failing row shows its name instead of
// the struct's raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// The choice expected when an entry is taken; fbVer is always "3.0" because Base writes
// firebird_ver="3.0" for every entry.
TDatabaseChoice Taken(const std::string& host, const std::string& port, const std::string& file) {
    TDatabaseChoice c;
    c.taken = true;
    c.host = host;
    c.port = port;
    c.fbVer = "3.0";
    c.file = file;
    return c;
}
// A default choice with taken false, for rows where nothing is chosen; the test compares every
// field, so host, port, version and file must be left at their defaults too.
const TDatabaseChoice kNone{};

std::string List(const std::string& bases) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bases>\n" + bases + "</Bases>\n";
}
// WasLast is written only when given, so an entry made without it has no such attribute at all.
std::string Base(const std::string& alias, const std::string& file, const std::string& server,
                 const std::string& wasLast = "") {
    return "<Base AliasBase=\"" + alias + "\" FilePath=\"" + file + "\" Server=\"" + server +
           "\" firebird_ver=\"3.0\"" + (wasLast.empty() ? "" : " WasLast=\"" + wasLast + "\"") + "/>\n";
}
const std::string kReplaced = "Создание резервной копии доступно только для локальной базы данных. Хост ";

class DatabaseListTable : public ConverterTest, public testing::WithParamInterface<ListCase> {};

} // namespace

TEST_P(DatabaseListTable, TakesTheEntryTheRulesName) {
    const ListCase& c = GetParam();
    // An empty content writes no file, which is how MissingFile gets a list that does not exist.
    if (!c.content.empty()) testsupport::WriteBytes(ListFile(), c.content);
    std::string alias = c.alias;
    // The alias is a copy so the row's own value stays intact for the comparison with aliasAfter.
    const TDatabaseChoice choice = DatabaseList::Read(DatabaseList::FileFor(layout_.programDir), alias);
    EXPECT_EQ(alias, c.aliasAfter);
    EXPECT_EQ(choice.taken, c.expected.taken);
    EXPECT_EQ(choice.host, c.expected.host);
    EXPECT_EQ(choice.port, c.expected.port);
    EXPECT_EQ(choice.fbVer, c.expected.fbVer);
    EXPECT_EQ(choice.file, c.expected.file);
    const auto messages = Messages();
    // Each expected line only has to occur somewhere in the log; order and other lines are not
    // checked.
    for (const std::string& line : c.logged)
        EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseListTable,
    testing::Values(
        ListCase{"FirstLastActiveFixesTheAlias",
                 List(Base("one", "/d/one.fdb", "", "0") + Base("two", "/d/two.fdb", "localhost/3052", "1") +
                      Base("three", "/d/three.fdb", "", "1") + Base("two", "/d/two-b.fdb", "LocalHost")),
                 "",
                 "two",
                 Taken("LocalHost", "3050", "/d/two-b.fdb"),
                 {"tovan.xml: Base, two, /d/two.fdb, localhost/3052, 3.0, /d/two.fdb",
                  "tovan.xml: Base, two, /d/two-b.fdb, LocalHost, 3.0, /d/two-b.fdb"}},
        ListCase{"AliasComparesUpperCased",
                 List(Base("BASE1", "/d/b1.fdb", "127.0.0.1/3051") + Base("base2", "/d/b2.fdb", "", "1")),
                 "base1",
                 "BASE1",
                 Taken("127.0.0.1", "3051", "/d/b1.fdb"),
                 {}},
        ListCase{"CyrillicAliasIgnoresCase",
                 List(Base("Склад", "/d/Склад 1.fdb", "")),
                 "СКЛАД",
                 "Склад",
                 Taken("127.0.0.1", "3050", "/d/Склад 1.fdb"),
                 {}},
        ListCase{"RemoteHostIsServedLocally",
                 List(Base("main", "/d/main.fdb", "192.168.0.5/3051", "1")),
                 "",
                 "main",
                 Taken("127.0.0.1", "3051", "/d/main.fdb"),
                 {kReplaced + "192.168.0.5 изменен на 127.0.0.1"}},
        ListCase{"PortWithoutHost",
                 List(Base("main", "/d/main.fdb", "/3051", "1")),
                 "",
                 "main",
                 Taken("127.0.0.1", "3051", "/d/main.fdb"),
                 {kReplaced + " изменен на 127.0.0.1"}},
        ListCase{"OnlyBaseElementsCount",
                 List("<base AliasBase=\"low\" FilePath=\"/d/low.fdb\" WasLast=\"1\"/>\n<!-- Base -->\n"
                      "<Other AliasBase=\"x\" WasLast=\"1\"/>\n"),
                 "",
                 "",
                 kNone,
                 {}},
        ListCase{"NoEntryOfTheAlias", List(Base("main", "/d/main.fdb", "", "1")), "other", "other", kNone, {}},
        // The port ends up in the connection string; only a number may.
        ListCase{"PortThatIsNoNumber",
                 List(Base("main", "/d/main.fdb", "127.0.0.1/3051:/etc/x", "1")),
                 "",
                 "main",
                 kNone,
                 {}},
        ListCase{"MalformedXml", List(Base("main", "/d/main.fdb", "", "1")).substr(0, 80), "", "", kNone, {}},
        ListCase{"MissingFile", "", "", "", kNone, {}},
        ListCase{"Windows1251List",
                 "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Bases>" +
                     text::Encode(Base("Склад", "C:\\Базы\\Склад.fdb", "", "1"), text::CodePage::Cp1251) + "</Bases>",
                 "",
                 "Склад",
                 Taken("127.0.0.1", "3050", "C:\\Базы\\Склад.fdb"),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The log says where the parser stopped, so the list can be mended by hand.
TEST_F(ConverterTest, AListThatCannotBeLoadedIsLoggedWithWhereItBroke) {
    // The parser stops at the stray '<' of the third line: two blanks, "<Base" and a blank make 8
    // characters and AliasBase="y" plus a blank make 22, so the '<' is at position 23.
    testsupport::WriteBytes(ListFile(), "<Bases>\n  <Base AliasBase=\"x\" WasLast=\"1\"/>\n  <Base AliasBase=\"y\" <\n");
    std::string alias;
    EXPECT_FALSE(DatabaseList::Read(ListFile(), alias).taken);
    EXPECT_TRUE(Logged("Error: TParam.Create: Ошибка при загрузке: " + ListFile()));
    EXPECT_TRUE(Logged("Error: TParam.Create: Error parsing start element tag (строка 3, позиция 23)"));
}

TEST(DatabaseListServer, SplitsHostAndPort) {
    struct {
        const char* server;
        const char* host;
        const char* port;
    } cases[] = {{"", "127.0.0.1", "3050"}, {"srv", "srv", "3050"},          {"srv/3051", "srv", "3051"},
                 {"/3051", "", "3051"},     {"srv/3051/x", "srv", "3051/x"}, {"srv/", "srv", ""}};
    for (const auto& c : cases) {
        std::string host, port;
        DatabaseList::SplitServer(c.server, host, port);
        EXPECT_EQ(host, c.host) << c.server;
        EXPECT_EQ(port, c.port) << c.server;
    }
    // ValidPort accepts only digits whose value lies from 1 to 65535, so 0, 65536, signs, letters
    // and trailing text all fail.
    EXPECT_TRUE(DatabaseList::ValidPort("3051"));
    EXPECT_TRUE(DatabaseList::ValidPort("65535"));
    for (const char* bad : {"", "0", "65536", "30a", "-1", "999999", "3051:/x"})
        EXPECT_FALSE(DatabaseList::ValidPort(bad)) << bad;
}

// Every database of the list, as the pre-checks of a conversion look at
// them: in order, hosts as written (nothing logged for them), entries whose
// port is no number skipped as Read skips them.
TEST_F(ConverterTest, ReadAllListsEveryEntryWithAUsablePort) {
    WriteList(Base("one", "/d/one.fdb", "", "WasLast=\"0\"") + Base("two", "/d/two.fdb", "srv/3052") +
              "<base AliasBase=\"low\" FilePath=\"/d/low.fdb\"/>\n" +
              Base("bad", "/d/bad.fdb", "127.0.0.1/3051:/etc/x", "WasLast=\"1\"") +
              Base("Склад", "/d/Склад 1.fdb", "/03051"));
    // ReadAll returns no value when the file cannot be loaded, and otherwise every Base entry with
    // a usable port, in file order.
    const auto entries = DatabaseList::ReadAll(ListFile());
    ASSERT_TRUE(entries.has_value());
    std::vector<std::string> got;
    for (const TDatabaseEntry& e : *entries)
        got.push_back(e.alias + "|" + e.host + "|" + e.port + "|" + e.fbVer + "|" + e.file);
    // The lower-case base element is not listed, and "bad" is skipped with an error logged.
    // "Склад" keeps its empty host as written, and "03051" passes ValidPort with its leading zero
    // kept in the text.
    EXPECT_EQ(got, (std::vector<std::string>{"one|127.0.0.1|3050|3.0|/d/one.fdb", "two|srv|3052|3.0|/d/two.fdb",
                                             "Склад||03051|3.0|/d/Склад 1.fdb"}));
    EXPECT_TRUE(Logged("Error: DatabaseList.ReadAll: Некорректный порт 3051:/etc/x в " + ListFile() + " для bad"));
    // ReadAll does not replace hosts, so no line about local backups may appear.
    EXPECT_TRUE(LoggedStarting("Создание резервной копии").empty());

    // A list cut off inside an element cannot be loaded at all.
    testsupport::WriteBytes(ListFile(), "<Bases>\n  <Base AliasBase=\"x\"\n");
    EXPECT_FALSE(DatabaseList::ReadAll(ListFile()).has_value());
    EXPECT_TRUE(Logged("Error: DatabaseList.ReadAll: Ошибка при загрузке: " + ListFile()));
}
