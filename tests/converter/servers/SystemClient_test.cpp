// The system client: the product client's library under both names and its
// message file in the machine's system folder, replaced only when their
// version differs, a library in use moved aside, and the rules that judge
// two files the same.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebird.h"
#include "framework/system/T_RegWin.h"
#include "framework/text/Convert.h"
#include "tests/converter/servers/KitServerTest.h"
#include "tests/support/HelperProcess.h"

#include <filesystem>
#include <regex>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct Present {
    std::string file;
    std::string version; // the sidecar's text; "-" when the file is missing
    long long size;
    bool operator==(const Present&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Present& p) {
    return os << p.file << " " << p.version << " " << p.size;
}

} // namespace

class SystemClientTest : public KitServerTest {
protected:
    void SetUp() override {
        KitServerTest::SetUp();
        list_.IsMsAdmin = true;
    }
    std::string Sys() const { return Root() + "usr/local/lib/"; }
    void Place(const std::string& name, const std::string& bytes, const std::string& version = "") {
        fs::create_directories(Sys());
        WriteBytes(Sys() + name, bytes);
        if (!version.empty()) WriteBytes(Sys() + name + ".version", version + "\n");
    }
    // What the system folder holds of the client, file by file.
    std::vector<Present> Table() const {
        std::vector<Present> rows;
        for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary, "firebird.msg"}) {
            const std::string path = Sys() + name;
            if (!fs::exists(path)) {
                rows.push_back({name, "-", -1});
                continue;
            }
            std::string version = fs::exists(path + ".version") ? ReadBytes(path + ".version") : "";
            if (!version.empty() && version.back() == '\n') version.pop_back();
            rows.push_back({name, version, static_cast<long long>(fs::file_size(path))});
        }
        return rows;
    }
    static long long BuiltSize(const std::string& rel) { return static_cast<long long>(fs::file_size(Built(rel))); }
    // The one file of the system folder that keeps a replaced library of the
    // stem under a time-stamped name ("" when there is none or more).
    std::string Kept(const std::string& stem) const {
        const std::regex kept(stem + "_[0-9]{8}_[0-9]{6}\\.so");
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(Sys()))
            if (std::regex_match(e.path().filename().string(), kept))
                found.push_back(e.path().string());
        return found.size() == 1 ? found.front() : "";
    }

    TFirebird list_;
};

TEST_F(SystemClientTest, OnlyFilesOfAnotherVersionAreReplaced) {
    Place(fbkit::kClientLibrary, "old client", "LI-V3.0.2.32703");
    Place(fbkit::kGdsLibrary, "old gds", "WI-V2.5.7.27050");
    Place("firebird.msg", std::string(149000, 'm'));
    const long long library = BuiltSize("firebird_3_client/libfbclient.so");
    const long long messages = BuiltSize("firebird_3_client/firebird.msg");

    EXPECT_TRUE(list_.SystFBClientInst(3, true));
    EXPECT_EQ(Table(), (std::vector<Present>{
                           {"libfbclient.so", "LI-V3.0.2.32703", 10}, // 3.0 against 3.0: left alone
                           {"libgds.so", "LI-V3.0.11.33637", library},
                           {"firebird.msg", "", messages}, // 149000 bytes are 2.5's
                       }));
    EXPECT_TRUE(Logged("Выполнено обновление файла: " + Sys() + "libgds.so на версию: LI-V3.0.11.33637"));
    EXPECT_TRUE(Logged("Выполнено обновление файла: " + Sys() + "firebird.msg на версию: 3"));
    EXPECT_TRUE(Logged(
        "Info: TFirebird.SystFBClientInst: Установка системного клиента для версии Firebird 3 завершена успешно."));
    EXPECT_EQ(server_.Hits("firebird_3_client.zip"), 1); // the product client came first

    EXPECT_TRUE(list_.SystFBClientInst(3, false));
    EXPECT_TRUE(Logged("Info: TFirebird.SystFBClientInst: Системный клиент Firebird 3 уже установлен. Установка "
                       "системного клиента Firebird не требуется"));

    // The relabelled client of 4: both libraries change, the message file is the same.
    EXPECT_TRUE(list_.SystFBClientInst(4, true));
    EXPECT_EQ(Table(), (std::vector<Present>{
                           {"libfbclient.so", "LI-V4.0.11.33637", library},
                           {"libgds.so", "LI-V4.0.11.33637", library},
                           {"firebird.msg", "", messages},
                       }));
    for (const char* left : {"libfbclient.so_tmp", "libgds.so_tmp", "libgds.so.new"})
        EXPECT_FALSE(fs::exists(Sys() + left)) << left;
}

// Another process holds the library (as Firebird holds what it opened): it
// is moved aside to "_tmp" and keeps working there; when even that is not
// possible, the old file stays and the installation says so.
TEST_F(SystemClientTest, ALibraryInUseIsMovedAside) {
    Place(fbkit::kGdsLibrary, "old gds", "LI-V2.5.7.27050");
    Place("firebird.msg", std::string(151280, 'm'));
    HelperProcess holder = HelperProcess::Helper("flock", {Sys() + "libgds.so"});
    ASSERT_TRUE(holder.WaitReady());

    EXPECT_TRUE(list_.SystFBClientInst(3, true));
    EXPECT_EQ(Table()[1], (Present{"libgds.so", "LI-V3.0.11.33637", BuiltSize("firebird_3_client/libfbclient.so")}));
    EXPECT_EQ(ReadBytes(Sys() + "libgds.so_tmp"), "old gds");
    EXPECT_TRUE(holder.Running());

    // Now the new file is held as well, and the old one cannot be deleted.
    HelperProcess holder2 = HelperProcess::Helper("flock", {Sys() + "libgds.so"});
    ASSERT_TRUE(holder2.WaitReady());
    EXPECT_FALSE(list_.SystFBClientInst(4, true));
    EXPECT_TRUE(Logged("Ошибка обновления файла: " + Sys() +
                       "libgds.so с версии: LI-V3.0.11.33637 на версию: "
                       "LI-V4.0.11.33637"));
    EXPECT_TRUE(Logged("Warning: TFirebird.SystFBClientInst: Установка системного клиента для версии Firebird 4 "
                       "завершена с ошибкой."));
    EXPECT_EQ(Table()[0].version, "LI-V4.0.11.33637"); // every step runs
    EXPECT_EQ(Table()[1].version, "LI-V3.0.11.33637");
    EXPECT_EQ(ReadBytes(Sys() + "libgds.so_tmp"), "old gds");
    EXPECT_FALSE(fs::exists(Sys() + "libgds.so.new"));

    // A message file in use is not moved aside: it fails at once.
    Place("firebird.msg", std::string(149000, 'm'));
    HelperProcess holder3 = HelperProcess::Helper("flock", {Sys() + "firebird.msg"});
    ASSERT_TRUE(holder3.WaitReady());
    EXPECT_FALSE(TFirebird::InstFirebirdMsg(Built("firebird_3_client/firebird.msg"), Sys() + "firebird.msg", false));
    EXPECT_TRUE(Logged("Ошибка обновления файла: " + Sys() + "firebird.msg с версии: 2 на версию: 3"));
    EXPECT_EQ(fs::file_size(Sys() + "firebird.msg"), 149000u);
    EXPECT_FALSE(fs::exists(Sys() + "firebird.msg_tmp"));
}

TEST_F(SystemClientTest, NothingIsCopiedWithoutRightsOrAProductClient) {
    Place(fbkit::kGdsLibrary, "old gds", "LI-V2.5.7.27050");
    const auto before = Table();
    list_.IsMsAdmin = false;
    EXPECT_FALSE(list_.SystFBClientInst(3, true));
    EXPECT_TRUE(Logged("Warning: TFirebird.SystFBClientInst: Установка системного клиента Firebird требует прав "
                       "администратора"));
    EXPECT_EQ(server_.http().TotalHits(), 0);

    list_.IsMsAdmin = true;
    ASSERT_TRUE(T_RegWin::Del("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRoot"));
    EXPECT_FALSE(list_.SystFBClientInst(4, true));
    EXPECT_TRUE(Logged("Error: TFirebird.SystFBClientInst: Не задана системная папка (SystemRoot)"));
    EXPECT_FALSE(fs::exists(layout_.programDir + "libgds.so"));
    EXPECT_FALSE(fs::exists("libgds.so"));
    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRoot",
                        Root() + "usr/local/lib");

    server_.http().Script(std::string(KitDownloadServer::kPrefix) + "firebird_3_client.zip", HttpScript().Status(404));
    for (int version : {3, 5}) {
        EXPECT_FALSE(list_.SystFBClientInst(version, true)) << version;
        EXPECT_TRUE(Logged("Warning: TFirebird.SystFBClientInst: Клиент Firebird для ТОВАН не установлен. Установка "
                           "системного клиента Firebird не будет выполнена"));
    }
    EXPECT_EQ(Table(), before);
}

TEST_F(SystemClientTest, FilesAreJudgedByVersionAndMessageSize) {
    fs::create_directories(Sys());
    const struct {
        long long size;
        int cls;
    } sizes[] = {{149000, 2},       {150000, 0},       {149440 + 511, 2},
                 {149440 + 512, 0}, {149440 - 511, 2}, {151280, 3},
                 {162672 - 511, 4}, {162672, 4},       {0, 0}};
    for (const auto& s : sizes) {
        Place("firebird.msg", std::string(static_cast<size_t>(s.size), 'm'));
        EXPECT_EQ(fbkit::MessageFileClass(Sys() + "firebird.msg"), s.cls) << s.size;
    }
    EXPECT_EQ(fbkit::MessageFileClass(Sys() + "missing.msg"), 0);

    const struct {
        const char* version;
        int offset;
        long long value;
    } versions[] = {
        {"LI-V3.0.11.33637", 4, 3000}, {"WI-V2.5.7.27050", 4, 2005}, {"14.28.29913.0", 0, 14028}, {"LI-V4.0", 4, 4000}};
    for (const auto& v : versions) {
        Place("lib.so", "x", v.version);
        EXPECT_EQ(fbkit::LibraryVersionValue(Sys() + "lib.so", v.offset, 2), v.value) << v.version;
    }
    EXPECT_EQ(fbkit::LibraryVersionValue(Sys() + "missing.so", 4, 2), 0);
    for (const char* bad : {"LI-V3", "LI-Vx.0.1", ""}) {
        fs::remove(Sys() + "lib.so.version");
        Place("lib.so", "x", bad);
        EXPECT_THROW(fbkit::LibraryVersionValue(Sys() + "lib.so", 4, 2), text::EConvertError) << bad;
    }
    // A system library whose version text cannot be read counts as another
    // version: replaced, and kept aside, for it is not one of ours.
    EXPECT_TRUE(TFirebird::InstDll(Built("firebird_3_client/libfbclient.so"), Sys() + "lib.so", 4, 2, false));
    EXPECT_EQ(ReadBytes(Sys() + "lib.so.version"), "LI-V3.0.11.33637\n");
    EXPECT_EQ(ReadBytes(Kept("lib")), "x");
    // A missing source is nothing to do.
    EXPECT_TRUE(TFirebird::InstDll(Sys() + "none.so", Sys() + "lib.so", 4, 2, false));
}

// The machine's own client libraries, installed by somebody else without a
// version record, and a machine without its system folder: the installation
// goes on, keeps the foreign files aside and makes the folder.
TEST_F(SystemClientTest, ForeignLibrariesAreKeptAsideAndAMissingFolderIsMade) {
    Place(fbkit::kClientLibrary, "foreign client");
    Place(fbkit::kGdsLibrary, "foreign gds");
    EXPECT_TRUE(list_.SystFBClientInst(3, true));
    const long long library = BuiltSize("firebird_3_client/libfbclient.so");
    EXPECT_EQ(Table()[0], (Present{"libfbclient.so", "LI-V3.0.11.33637", library}));
    EXPECT_EQ(Table()[1], (Present{"libgds.so", "LI-V3.0.11.33637", library}));
    // Under time-stamped names: "_tmp" is the name a library in use is moved
    // to, and replaced, later.
    EXPECT_EQ(ReadBytes(Kept("libfbclient")), "foreign client");
    EXPECT_EQ(ReadBytes(Kept("libgds")), "foreign gds");

    fs::remove_all(Sys());
    EXPECT_TRUE(list_.SystFBClientInst(3, true));
    EXPECT_EQ(Table()[0], (Present{"libfbclient.so", "LI-V3.0.11.33637", library}));
    for (const std::string& m : Log())
        EXPECT_FALSE(m.starts_with("Error:")) << m;
}

// Version records left without their libraries name no installed client:
// the client is installed, over the records.
TEST_F(SystemClientTest, ARecordWithoutItsLibraryIsNoInstalledClient) {
    fs::create_directories(Sys());
    for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary})
        WriteBytes(Sys() + name + ".version", "LI-V3.0.11.33637\n");
    EXPECT_TRUE(list_.SystFBClientInst(3, true));
    EXPECT_FALSE(Logged("Info: TFirebird.SystFBClientInst: Системный клиент Firebird 3 уже установлен. Установка "
                        "системного клиента Firebird не требуется"));
    const long long library = BuiltSize("firebird_3_client/libfbclient.so");
    EXPECT_EQ(Table()[0], (Present{"libfbclient.so", "LI-V3.0.11.33637", library}));
    EXPECT_EQ(Table()[1], (Present{"libgds.so", "LI-V3.0.11.33637", library}));
}

// A source whose read fails (a folder: EISDIR) must not replace the installed
// file or its version record with the part read, and is reported as failed.
TEST_F(SystemClientTest, AnUnreadableSourceLeavesTheInstalledFileAlone) {
    Place("firebird.msg", "installed messages");
    const std::string folder = Root() + "kit/";
    fs::create_directories(folder + "firebird.msg");
    EXPECT_FALSE(fbkit::CopyOver(folder + "firebird.msg", Sys() + "firebird.msg"));
    EXPECT_EQ(ReadBytes(Sys() + "firebird.msg"), "installed messages");

    Place(fbkit::kGdsLibrary, "installed gds", "LI-V3.0.11.33637");
    WriteBytes(folder + "libgds.so", "new gds");
    fs::create_directories(folder + "libgds.so.version");
    EXPECT_FALSE(fbkit::ReplaceInstalledFile(folder + "libgds.so", Sys() + "libgds.so", {}));
    EXPECT_EQ(ReadBytes(Sys() + "libgds.so.version"), "LI-V3.0.11.33637\n");
}
