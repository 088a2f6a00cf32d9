/*
 * Tests T_RegWin, which keeps Windows-style registry keys and values in hive files under a
 * per-test machine root from MachineRootTest. A path is a root name, then keys and an optional
 * value name, separated by backslashes. A trailing backslash names a key; otherwise the last part
 * is a value. The tests write each kind of value and read it back through the typed readers and
 * through ValGet's text form. They also check seeded values, names that ignore case, deletion,
 * listing, and how writers fail when the hive file or its folder cannot be used.
 */
#include "framework/system/T_RegWin.h"

#include "framework/text/Convert.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FileBytes.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

// The trailing backslash makes this a key; tests append value names or subkeys to it.
const std::string kTest = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Test\\";

// Keeps the PRETTY_NAME value without the 13-character prefix up to the opening quote and without
// the closing quote. For PRETTY_NAME="X Y", 17 characters, substr(13, 3) gives X Y.
std::string PrettyName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("PRETTY_NAME=\"", 0) == 0)
            return line.substr(13, line.size() - 14);
    return {};
}

} // namespace

class RegWinTest : public MachineRootTest {};

// A new machine root comes seeded: program and system folders point under Root(), and ProductName
// holds the system's PRETTY_NAME.
TEST_F(RegWinTest, NewMachineHoldsTheSeededValues) {
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir"),
              Root() + "Program Files (x86)");
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramW6432Dir"),
              Root() + "opt");
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRoot"),
              Root() + "usr/local/lib");
    const std::string product = PrettyName();
    ASSERT_FALSE(product.empty());
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProductName"),
              product);
    // Root names are compared ignoring case; abbreviations select nothing.
    EXPECT_EQ(T_RegWin::ValStrGet("hkey_local_machine\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProductName"),
              product);
    EXPECT_EQ(T_RegWin::ValStrGet("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProductName"), "");
    EXPECT_TRUE(std::filesystem::exists(HiveFile()));
}

TEST_F(RegWinTest, StringsRoundTripWhateverTheyHold) {
    // The texts cover blanks at both ends, each line-break form, control characters, quotes,
    // markup characters including ]]>, Cyrillic, a four-byte UTF-8 emoji and an unexpanded
    // variable.
    const std::string texts[] = {
        "",
        "plain",
        "  blanks at both ends  ",
        "line1\r\nline2\nline3\rend",
        "tab\there",
        std::string("ctl\x01\x02\x1f", 6),
        "quotes \" ' & < > ]]>",
        "Кириллица и ёЁ",
        "emoji \xF0\x9F\x98\x80",
        "%SystemRoot%\\System32",
    };
    int i = 0;
    for (const std::string& t : texts) {
        // Each text gets its own value, S0, S1 and so on; the expand-string copy goes under the
        // same name plus x.
        const std::string key = kTest + "S" + std::to_string(i++);
        T_RegWin::ValStrSet(key, t);
        EXPECT_EQ(T_RegWin::ValStrGet(key), t);
        EXPECT_EQ(T_RegWin::ValGet(key), t);
        T_RegWin::ValStrExpSet(key + "x", t);
        EXPECT_EQ(T_RegWin::ValStrExpGet(key + "x"), t); // never expanded
        // Read as binary, the expand-string value gives back the same bytes as the text.
        EXPECT_EQ(T_RegWin::ValBinGetAsStr(key + "x"), t);
    }
}

TEST_F(RegWinTest, NumbersAndBytesRoundTrip) {
    // Both ends of the int32 range and -1 check signed storage and the decimal text that ValGet
    // gives.
    for (int32_t n : {0, 5, -1, INT32_MAX, INT32_MIN}) {
        T_RegWin::ValIntSet(kTest + "N", n);
        EXPECT_EQ(T_RegWin::ValIntGet(kTest + "N"), n);
        EXPECT_EQ(T_RegWin::ValGet(kTest + "N"), std::to_string(n));
        EXPECT_EQ(T_RegWin::ValBoolGet(kTest + "N"), n != 0);
    }
    // A boolean is stored as the integers 1 and 0.
    T_RegWin::ValBoolSet(kTest + "B", true);
    EXPECT_EQ(T_RegWin::ValIntGet(kTest + "B"), 1);
    T_RegWin::ValBoolSet(kTest + "B", false);
    EXPECT_FALSE(T_RegWin::ValBoolGet(kTest + "B"));

    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    T_RegWin::ValBinSet(kTest + "Bin", all);
    EXPECT_EQ(T_RegWin::ValBinGet(kTest + "Bin"), all);
    // ValGet shows binary data as two uppercase hex digits per byte, separated by commas. The
    // first four bytes give "00,01,02,03", twelve characters with the comma after them, and the
    // last two give "FE,FF".
    const std::string asText = T_RegWin::ValGet(kTest + "Bin");
    EXPECT_EQ(asText.substr(0, 12), "00,01,02,03,");
    EXPECT_EQ(asText.substr(asText.size() - 5), "FE,FF");
    // The text form writes back to the same bytes.
    T_RegWin::ValSet(kTest + "Bin2", asText, "reg_binary");
    EXPECT_EQ(T_RegWin::ValBinGet(kTest + "Bin2"), all);
    // An empty binary value still exists and reads back empty.
    T_RegWin::ValBinSet(kTest + "Empty", "");
    EXPECT_EQ(T_RegWin::ValBinGetAsStr(kTest + "Empty"), "");
    EXPECT_TRUE(T_RegWin::Exists(kTest + "Empty"));
}

TEST_F(RegWinTest, MultiStringsKeepTheirLinesAndWindowsSize) {
    T_RegWin::ValMultiStrSet(kTest + "M", "a\r\nb");
    // a, 0, b, 0, 0: ten bytes in UTF-16.
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "M", 1024), "a\r\nb\r\n");
    // The second argument is a size limit in bytes. The stored ten bytes fit a limit of 10, while
    // a limit of 9 returns nothing.
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "M", 10), "a\r\nb\r\n");
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "M", 9), "");

    // "\n\r" counts as two line breaks and yields an empty line; "\r\n\r\n" keeps its empty line,
    // and a final break adds none.
    T_RegWin::ValMultiStrSet(kTest + "M", "first\n\rКириллица\r\n\r\nlast\r\n");
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "M", 1024), "first\r\n\r\nКириллица\r\n\r\nlast\r\n");
    // An empty multi-string reads back empty, yet the value exists.
    T_RegWin::ValMultiStrSet(kTest + "M", "");
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "M", 1024), "");
    EXPECT_TRUE(T_RegWin::Exists(kTest + "M"));
    // Other readers see no text in a multi-string, and a string is no multi-string.
    EXPECT_EQ(T_RegWin::ValGet(kTest + "M"), "nil");
    T_RegWin::ValStrSet(kTest + "S", "x");
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "S", 1024), "");
}

TEST_F(RegWinTest, NilDeletesOnlyInLowerCase) {
    T_RegWin::ValStrSet(kTest + "V", "value");
    // The capitalised form is stored as ordinary text.
    T_RegWin::ValStrSet(kTest + "V", "NIL");
    EXPECT_EQ(T_RegWin::ValStrGet(kTest + "V"), "NIL");
    // Lowercase nil deletes the value and leaves the key that held it.
    T_RegWin::ValStrSet(kTest + "V", "nil");
    EXPECT_FALSE(T_RegWin::Exists(kTest + "V"));
    EXPECT_TRUE(T_RegWin::Exists(kTest));
    T_RegWin::ValSet(kTest + "W", "5", "REG_DWORD");
    // ValSet deletes on nil too, whatever type it names, and the deleted value reads as nil.
    T_RegWin::ValSet(kTest + "W", "nil", "REG_DWORD");
    EXPECT_EQ(T_RegWin::ValGet(kTest + "W"), "nil");
}

TEST_F(RegWinTest, ValSetWritesEachKindByName) {
    T_RegWin::ValSet(kTest + "Sz", "text", "REG_SZ");
    // Type names are matched ignoring case, as "Reg_Expand_Sz" here and "reg_binary" above show.
    T_RegWin::ValSet(kTest + "Exp", "%PATH%", "Reg_Expand_Sz");
    T_RegWin::ValSet(kTest + "Dec", "5", "REG_DWORD");
    // A leading $ marks a hexadecimal DWORD: $1F is 31.
    T_RegWin::ValSet(kTest + "Hex", "$1F", "REG_DWORD");
    T_RegWin::ValSet(kTest + "Bin", "0A,FF", "REG_BINARY");
    EXPECT_EQ(T_RegWin::ValStrGet(kTest + "Sz"), "text");
    EXPECT_EQ(T_RegWin::ValStrExpGet(kTest + "Exp"), "%PATH%");
    EXPECT_EQ(T_RegWin::ValGet(kTest + "Dec"), "5");
    EXPECT_EQ(T_RegWin::ValIntGet(kTest + "Hex"), 31);
    EXPECT_EQ(T_RegWin::ValBinGet(kTest + "Bin"), "\x0A\xFF");
    EXPECT_EQ(T_RegWin::ValGet(kTest + "Bin"), "0A,FF");

    // Malformed input throws EConvertError and nothing is written. The cases are a blank after the
    // comma, a non-hex digit, a word instead of a number, and 4294967296, one past the largest
    // DWORD.
    EXPECT_THROW(T_RegWin::ValSet(kTest + "Bad", "0A, FF", "REG_BINARY"), text::EConvertError);
    EXPECT_THROW(T_RegWin::ValSet(kTest + "Bad", "0A,G1", "REG_BINARY"), text::EConvertError);
    EXPECT_THROW(T_RegWin::ValSet(kTest + "Bad", "five", "REG_DWORD"), text::EConvertError);
    EXPECT_THROW(T_RegWin::ValSet(kTest + "Bad", "4294967296", "REG_DWORD"), text::EConvertError);
    EXPECT_FALSE(T_RegWin::Exists(kTest + "Bad"));

    // An unknown type writes nothing, but the key is opened for writing, so it exists.
    T_RegWin::ValSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Other\\V", "1", "REG_QWORD");
    EXPECT_TRUE(T_RegWin::Exists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Other\\"));
    EXPECT_FALSE(T_RegWin::Exists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Other\\V"));
}

TEST_F(RegWinTest, MissingValuesAndWrongKinds) {
    EXPECT_EQ(T_RegWin::ValStrGet(kTest + "None"), "");
    EXPECT_EQ(T_RegWin::ValGet(kTest + "None"), "nil");
    EXPECT_EQ(T_RegWin::ValBinGetAsStr(kTest + "None"), "");
    EXPECT_EQ(T_RegWin::ValBinGet(kTest + "None"), "");
    // For a missing value, the string, binary and multi-string readers give empty text and ValGet
    // gives nil, while the integer and boolean readers throw.
    EXPECT_EQ(T_RegWin::ValMultiStrGet(kTest + "None", 1024), "");
    EXPECT_THROW(T_RegWin::ValIntGet(kTest + "None"), ERegistryException);
    EXPECT_THROW(T_RegWin::ValBoolGet(kTest + "None"), ERegistryException);
    // Reading creates nothing.
    EXPECT_FALSE(T_RegWin::Exists(kTest));

    // A typed reader throws on a value of another kind.
    T_RegWin::ValIntSet(kTest + "N", 7);
    EXPECT_THROW(T_RegWin::ValStrGet(kTest + "N"), ERegistryException);
    T_RegWin::ValStrSet(kTest + "S", "7");
    EXPECT_THROW(T_RegWin::ValIntGet(kTest + "S"), ERegistryException);

    // A string without a backslash names no root: nothing is read, writing fails.
    EXPECT_EQ(T_RegWin::ValGet("ProductName"), "nil");
    EXPECT_FALSE(T_RegWin::Exists("ProductName"));
    // Writing under an abbreviated root throws instead of creating a new root.
    EXPECT_THROW(T_RegWin::ValStrSet("HKLM\\SOFTWARE\\X\\V", "x"), ERegistryException);
}

TEST_F(RegWinTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    // Key and value names, Cyrillic included, match ignoring case. A later write with other
    // spelling changes the data, but listing shows the spelling first written.
    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Ключ\\Value", "1");
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\software\\TOVAN\\КЛЮЧ\\VALUE"), "1");
    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\TOVAN\\ключ\\VALUE", "2");

    std::vector<std::string> names;
    ASSERT_TRUE(T_RegWin::ListKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\tovan\\", names));
    EXPECT_EQ(names, std::vector<std::string>{"Ключ"});
    ASSERT_TRUE(T_RegWin::ListValName("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Ключ\\", names));
    EXPECT_EQ(names, std::vector<std::string>{"Value"});
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovan\\Ключ\\Value"), "2");
}

TEST_F(RegWinTest, ListsClearTheirListAndAnswerWhetherTheKeyExists) {
    T_RegWin::ValStrSet(kTest + "A\\V1", "1");
    T_RegWin::ValStrSet(kTest + "B\\V2", "2");
    T_RegWin::ValStrSet(kTest + "V3", "3");
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(T_RegWin::ListKey(kTest, names));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(T_RegWin::ListValName(kTest, names));
    EXPECT_EQ(names, std::vector<std::string>{"V3"});
    // A string that names a value lists nothing and answers whether its key exists.
    EXPECT_TRUE(T_RegWin::ListKey(kTest + "V3", names));
    EXPECT_TRUE(names.empty());
    // A missing key gives false and leaves the list empty.
    EXPECT_FALSE(T_RegWin::ListValName(kTest + "Missing\\", names));
    EXPECT_TRUE(names.empty());
}

TEST_F(RegWinTest, ExistsTellsKeysFromValues) {
    T_RegWin::ValStrSet(kTest + "V", "1");
    EXPECT_TRUE(T_RegWin::Exists(kTest));
    EXPECT_TRUE(T_RegWin::Exists(kTest + "V"));
    EXPECT_FALSE(T_RegWin::Exists(kTest + "W"));
    // With a trailing backslash, V names a key, and no key of that name exists.
    EXPECT_FALSE(T_RegWin::Exists(kTest + "V\\"));
}

TEST_F(RegWinTest, DelRemovesKeyTreesAndValuesButNeverTopKeys) {
    T_RegWin::ValStrSet(kTest + "Sub\\Deeper\\V", "1");
    T_RegWin::ValStrSet(kTest + "Keep", "1");
    // Del removes a single value, or with a trailing backslash a whole key with its subkeys, and
    // the parent stays.
    EXPECT_TRUE(T_RegWin::Del(kTest + "Keep"));
    EXPECT_FALSE(T_RegWin::Exists(kTest + "Keep"));
    EXPECT_TRUE(T_RegWin::Del(kTest + "Sub\\"));
    EXPECT_FALSE(T_RegWin::Exists(kTest + "Sub\\"));
    EXPECT_TRUE(T_RegWin::Exists(kTest));
    // Absent from the start counts as deleted.
    EXPECT_TRUE(T_RegWin::Del(kTest + "Sub\\"));
    EXPECT_TRUE(T_RegWin::Del(kTest + "Nothing"));

    // Top keys are refused in any letter case and with a doubled trailing backslash, and their
    // contents stay intact.
    for (const char* top : {"HKEY_LOCAL_MACHINE\\", "HKEY_LOCAL_MACHINE\\SOFTWARE\\",
                            "hkey_local_machine\\software\\\\", "HKEY_LOCAL_MACHINE\\SYSTEM\\"}) {
        EXPECT_FALSE(T_RegWin::Del(top)) << top;
    }
    EXPECT_TRUE(T_RegWin::Exists(kTest));
    EXPECT_NE(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProductName"),
              "");
}

TEST_F(RegWinTest, WritersReportAHiveTheyCannotWrite) {
    // A hive file that is not XML is neither read nor overwritten.
    T_RegWin::ValStrSet(kTest + "V", "1");
    // With a truncated document, writers throw ERegistryException, Del returns false, ValGet gives
    // nil and the file keeps its bytes.
    testsupport::WriteBytes(HiveFile(), "<hive><key name=");
    EXPECT_THROW(T_RegWin::ValStrSet(kTest + "V", "2"), ERegistryException);
    EXPECT_THROW(T_RegWin::ValSet(kTest + "V", "2", "REG_SZ"), ERegistryException);
    EXPECT_FALSE(T_RegWin::Del(kTest + "V"));
    EXPECT_EQ(T_RegWin::ValGet(kTest + "V"), "nil");
    EXPECT_EQ(testsupport::ReadBytes(HiveFile()), "<hive><key name=");

    // The hive's folder cannot be created.
    std::filesystem::remove_all(Root() + "Tovan/registry");
    // A plain file where the hive folder belongs makes writes throw an ERegistryException whose
    // text carries the system error code.
    testsupport::WriteBytes(Root() + "Tovan/registry", "a file in the way");
    try {
        T_RegWin::ValIntSet(kTest + "N", 1);
        FAIL() << "no error";
    } catch (const ERegistryException& e) {
        EXPECT_NE(std::string(e.what()).find("System Error.  Code: "), std::string::npos) << e.what();
    }
}

TEST_F(RegWinTest, OtherHivesAreFilesOfTheirOwn) {
    T_RegWin::ValStrSet("HKEY_CURRENT_USER\\Software\\Tovan\\V", "user");
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_CURRENT_USER\\Software\\Tovan\\V"), "user");
    EXPECT_EQ(T_RegWin::ValStrGet("HKEY_LOCAL_MACHINE\\Software\\Tovan\\V"), "");
    // HKEY_CURRENT_USER has a hive file of its own, so its values are not seen under
    // HKEY_LOCAL_MACHINE.
    EXPECT_TRUE(std::filesystem::exists(HiveFile("HKCU")));
}
