// The files of the servers and the system client under faults that the shim
// puts into the file calls: what the items keep in memory and what the
// version records name must be what is on disk.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebird.h"
#include "tests/converter/servers/KitServerTest.h"
#include "tests/support/faultshim/FaultShim.h"

#include <filesystem>
#include <optional>
#include <system_error>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

const std::string kEio = "ошибка ввода-вывода";

} // namespace

using ServerFilesFaults = KitServerTest;

// The new port is in firebird.conf but its folder's flush failed: the item
// takes the port the file holds, and the failure is still reported.
TEST_F(ServerFilesFaults, APortWrittenButNotFlushedIsThePortOfTheItem) {
    const std::string dir = Kits() + "Firebird_3_x64/";
    fs::create_directories(dir);
    WriteBytes(dir + "firebird", "");
    WriteBytes(dir + "firebird.version", "LI-V3.0.11.33637\n");
    WriteBytes(dir + "firebird.conf", "RemoteServicePort = 3061\r\n");
    TFirebird list;
    TFirebirdItem* item = list.ItemsAdd("FirebirdServerV3vok", "\"" + dir + "firebird\" -s V3vok",
                                        "Firebird Server - V3vok", "LocalSystem", S::ssStopped,
                                        TJclServiceStartType::sstAuto);
    ASSERT_EQ(item->FirebirdPort, "3061");
    bool set;
    {
        const FaultShim shim(Fault::FsyncFails, fs::path(dir).parent_path().string());
        set = item->SetPort("3062");
        EXPECT_GT(shim.Hits(), 0) << "the fault was never met";
    }
    EXPECT_FALSE(set);
    EXPECT_EQ(ReadBytes(dir + "firebird.conf"), "RemoteServicePort = 3062\r\n");
    EXPECT_EQ(item->FirebirdPort, "3062");
    EXPECT_EQ(item->MsgError, "Файл " + dir + "firebird.conf записан, но не сброшен на диск: " + kEio);
    EXPECT_TRUE(Logged("Error: TFirebirdItem.SetPort: " + item->MsgError));
}

// The version records of the system client cannot be written (a full disk
// between a library and its record): each library is the one its record
// names, and a later request sees what is there and installs.
TEST_F(ServerFilesFaults, ALibraryNeverLiesUnderTheRecordOfAnother) {
    const std::string sys = Root() + "usr/local/lib/";
    fs::create_directories(sys);
    for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary}) {
        WriteBytes(sys + name, "client 3");
        WriteBytes(sys + name + ".version", "LI-V3.0.2.32703\n");
    }
    TFirebird list;
    list.IsMsAdmin = true;
    {
        const FaultShim client(Fault::FsyncFails, sys + fbkit::kClientLibrary + ".version");
        const FaultShim gds(Fault::FsyncFails, sys + fbkit::kGdsLibrary + ".version");
        EXPECT_FALSE(list.SystFBClientInst(4, true));
        EXPECT_GT(client.Hits() + gds.Hits(), 0) << "the fault was never met";
    }
    for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadBytes(sys + name) == "client 3") << "another library under the record of client 3";
        EXPECT_EQ(ReadBytes(sys + name + ".version"), "LI-V3.0.2.32703\n");
    }
    EXPECT_TRUE(Logged("Warning: TFirebird.SystFBClientInst: Установка системного клиента для версии Firebird 4 "
                       "завершена с ошибкой."));

    EXPECT_TRUE(list.SystFBClientInst(4, true));
    const auto library = fs::file_size(Built("firebird_3_client/libfbclient.so"));
    for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::file_size(sys + name), library);
        EXPECT_EQ(ReadBytes(sys + name + ".version"), "LI-V4.0.11.33637\n");
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(sys))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"firebird.msg", "libfbclient.so", "libfbclient.so.version", "libgds.so",
                                               "libgds.so.version"}));
}

// A first install of the system client whose library is in place but whose
// version record cannot be put on disk (the system folder's flush fails
// from then on): the library goes, and so does its record, so that the next
// request finds no client installed and installs it.
TEST_F(ServerFilesFaults, ALibraryThatGoesTakesItsRecordAlong) {
    const std::string sys = Root() + "usr/local/lib/";
    const std::string client = sys + fbkit::kClientLibrary;
    fs::create_directories(sys);
    WriteBytes(sys + fbkit::kGdsLibrary, "gds 3");
    WriteBytes(sys + fbkit::kGdsLibrary + ".version", "LI-V3.0.11.33637\n");
    TFirebird list;
    list.IsMsAdmin = true;
    {
        std::optional<FaultShim> flush;
        const FaultShim movedIn(Fault::BeforeRename, client,
                                [&] { flush.emplace(Fault::FsyncFails, fs::path(sys).parent_path().string()); });
        EXPECT_FALSE(list.SystFBClientInst(3, true));
        ASSERT_TRUE(flush) << "the library never moved in";
        EXPECT_GT(flush->Hits(), 0) << "the fault was never met";
    }
    EXPECT_FALSE(fs::exists(client));
    EXPECT_FALSE(fs::exists(client + ".version")) << "a record without its library";

    EXPECT_TRUE(list.SystFBClientInst(3, true));
    EXPECT_FALSE(Logged("Info: TFirebird.SystFBClientInst: Системный клиент Firebird 3 уже установлен. Установка "
                        "системного клиента Firebird не требуется"));
    EXPECT_EQ(fs::file_size(client), fs::file_size(Built("firebird_3_client/libfbclient.so")));
    EXPECT_EQ(ReadBytes(client + ".version"), "LI-V3.0.11.33637\n");
}
