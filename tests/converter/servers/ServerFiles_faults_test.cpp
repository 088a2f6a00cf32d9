// The files of the servers and the system client under faults that the shim
// puts into the file calls: what the items keep in memory and what the
// version records name must be what is on disk.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebird.h"
#include "tests/converter/servers/KitServerTest.h"
#include "converter/servers/SystemClientFiles.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/system/SetAside.h"
#include "tests/support/faultshim/FaultShim.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

const std::string kEio = "ошибка ввода-вывода";

void KillSelf() { ::kill(::getpid(), SIGKILL); }

// The names of the folder, with the unique part of a name the replace made
// and the time stamp of a library kept for good shown as "*".
std::set<std::string> NamesIn(const std::string& folder) {
    static const std::regex made(R"(^(.*\.(?:old|new)-)[A-Za-z0-9]{6}(\.version)?$)");
    static const std::regex kept(R"(^(.*_)[0-9]{8}_[0-9]{6}(\..*)$)");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        std::smatch m;
        if (!e.is_symlink() && (std::regex_match(name, m, made) || std::regex_match(name, m, kept)))
            names.insert(m[1].str() + "*" + m[2].str());
        else
            names.insert(name);
    }
    return names;
}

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

// The system client's replace killed on its way (in a child the shim kills):
// the kill leaves what it leaves, never a record without its library, and
// the next install check settles it first: the library set aside goes back
// where its name is empty and goes where its successor is in place, copies
// that never moved in go, and then the check installs what is missing. A
// library the kill left without its record is of no known version: it is
// kept for good under a time-stamped name, as any such library is. Files
// beside the library that the replace did not make stay as they are.
TEST_F(ServerFilesFaults, AReplaceKilledOnItsWayIsSettledByTheNextCheck) {
    const std::string sys = Root() + "usr/local/lib/";
    const std::string client = sys + fbkit::kClientLibrary;
    const std::string lib = fbkit::kClientLibrary;
    const struct {
        const char* what;
        Fault fault; // on the library's own name
        int skip;
        bool byName; // killed at the move-in of the copy
        std::set<std::string> left; // the library's names after the kill
        bool withoutRecord;         // the kill left the library without its record
    } cases[] = {
        {"setting the library aside", Fault::BeforeRename, 0, false, {lib, lib + ".new-*", lib + ".old-*.version"},
         true},
        {"moving the copy in", Fault::KilledAtRename, 0, true, {lib + ".new-*", lib + ".old-*", lib + ".old-*.version"},
         false},
        {"right after the move-in", Fault::AfterRename, 1, false, {lib, lib + ".old-*", lib + ".old-*.version"}, true},
        {"dropping the library set aside", Fault::AfterUnlink, 0, false, {lib, lib + ".version"}, false},
    };
    // Beside the library, not of the replace's own form: a name too short, a
    // character no made name has, a name too long, a link.
    const std::set<std::string> foreign = {lib + ".old-1", lib + ".old-AB_D12", lib + ".new-ABCDEFG", lib + ".new-Linked",
                                           "kept.so"};
    ASSERT_FALSE(TFirebirdClient::FBClientFile("4").empty()); // fetched once, before any child
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(sys);
        fs::create_directories(sys);
        for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary}) {
            WriteBytes(sys + name, "client 3");
            WriteBytes(sys + name + ".version", "LI-V3.0.2.32703\n");
        }
        for (const std::string& name : foreign)
            if (name != lib + ".new-Linked")
                WriteBytes(sys + name, "not the replace's");
        fs::create_symlink(sys + "kept.so", sys + lib + ".new-Linked");

        const pid_t child = ::fork();
        if (child == 0) {
            std::optional<FaultShim> kill, dropKill;
            if (c.byName)
                kill.emplace(Fault::KilledAtRename, client + ".new-");
            else if (c.fault != Fault::AfterUnlink)
                kill.emplace(c.fault, client, KillSelf, c.skip);
            else // the set-aside name is known once the library is there
                kill.emplace(Fault::AfterRename, client, [&] {
                    for (const std::string& old : setaside::FreeNamedFiles(client + ".old-"))
                        dropKill.emplace(Fault::AfterUnlink, old, KillSelf);
                });
            TFirebird list;
            list.IsMsAdmin = true;
            list.SystFBClientInst(4, true);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the replace was not killed";
        std::set<std::string> left = c.left;
        left.insert(foreign.begin(), foreign.end());
        left.insert({fbkit::kGdsLibrary, std::string(fbkit::kGdsLibrary) + ".version"});
        EXPECT_EQ(NamesIn(sys), left);

        TFirebird list;
        list.IsMsAdmin = true;
        EXPECT_TRUE(list.SystFBClientInst(4, true));

        std::set<std::string> settled = {lib, lib + ".version", fbkit::kGdsLibrary,
                                         std::string(fbkit::kGdsLibrary) + ".version", fbkit::kMessageFile};
        settled.insert(foreign.begin(), foreign.end());
        if (c.withoutRecord)
            settled.insert("libfbclient_*.so");
        EXPECT_EQ(NamesIn(sys), settled);
        for (const char* name : {fbkit::kClientLibrary, fbkit::kGdsLibrary}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fs::file_size(sys + name), fs::file_size(Built("firebird_4_client/libfbclient.so")));
            EXPECT_EQ(ReadBytes(sys + name + ".version"), "LI-V4.0.11.33637\n");
        }
        for (const std::string& name : foreign)
            EXPECT_EQ(ReadBytes(sys + name), "not the replace's") << name;
        EXPECT_TRUE(fs::is_symlink(sys + lib + ".new-Linked"));
    }
}
