// Fetching from the download server (loopback HTTPS) during a run: the
// client library of a server's version at the first connection, and a
// server kit that is not there when a version is installed. The kits
// labelled 4 and 2.5 hold Firebird 3 ("relabelled").
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/TFirebird.h"
#include "framework/db/TmpQuery.h"
#include "framework/db/rConDB.h"
#include "framework/system/T_Service.h"
#include "tests/converter/servers/KitServerTest.h"
#include "tests/support/FbInstance.h"
#include "tests/support/InstalledFbService.h"

#include <filesystem>
#include <fstream>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Whether this process has the library mapped.
bool Loaded(const std::string& library) {
    // For a file mapping, each line of /proc/self/maps ends with the full path. Requiring a space
    // before the path means only that exact path matches, not a longer path with the same ending.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with(" " + library)) return true;
    return false;
}

// Services the test installs through the program are stopped and removed
// however the test ends.
struct RemoveServicesAtEnd {
    std::vector<std::string> names;
    // Runs however the test ends, including after a failed ASSERT. A name whose lookup gives
    // "none" was never installed and is skipped.
    ~RemoveServicesAtEnd() {
        for (const std::string& name : names)
            if (T_Service::ServiceByName(name).Name != "none") {
                T_Service::ServiceStop(name, 0, false, 30);
                T_Service::ServiceUnInstall(name);
            }
    }
};

} // namespace

using KitDownloadTest = KitServerTest;

TEST_F(KitDownloadTest, TheFirstConnectionFetchesTheClientOfTheServersVersion) {
    InstalledFbService fb3("Firebird_3_x64");
    fs::create_directories(Root() + "db");
    const std::string db = Root() + "db/база.fdb";
    fb3.Isql("create database '" + fb3.Address(db) + "' default character set WIN1251;\n");
    const std::string port = std::to_string(fb3.port());
    const std::string client = Base() + "firebird_3_client/libfbclient.so";
    // The client must be absent here so that the first connection has to fetch it.
    ASSERT_FALSE(fs::exists(client));

    for (int connection = 1; connection <= 2; ++connection) {
        SCOPED_TRACE(connection);
        // The library path is chosen from the version of the server on this port, and both rounds
        // expect the same path.
        const std::string library = TFirebird::DBLibraryByPort(port);
        EXPECT_EQ(library, client);
        TConDB con;
        con.Connect("127.0.0.1", port, "WIN1251", "SYSDBA", FbPassword(), db, library);
        ASSERT_TRUE(con.IsConnected());
        // The first two characters of the engine version show that the server really runs major
        // version 3.
        EXPECT_EQ(FastSQLValStr("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database", {}, con.RdTr())
                      .substr(0, 2),
                  "3.");
        EXPECT_TRUE(Loaded(client));
        // Fetched once: the second connection finds the client in place.
        EXPECT_EQ(server_.Hits("firebird_3_client.zip"), 1);
        EXPECT_EQ(server_.Hits("firebird_3_client.zip_crc"), 1);
    }
    TFirebird list;
    ASSERT_NE(list.FindByPort(port), nullptr);
    EXPECT_EQ(list.FindByPort(port)->FBClient(), client);
    // Two hits in all, the archive and its _crc, so listing the servers fetches nothing more.
    EXPECT_EQ(server_.http().TotalHits(), 2);
}

TEST_F(KitDownloadTest, AMissingKitIsFetchedInstalledOnAFreePortAndStarted_Relabelled4) {
    // Both services that ServiceInst(4) and ServiceInst(2) create are listed, so they are removed
    // even if an assertion stops the test halfway.
    RemoveServicesAtEnd guard{{"FirebirdServerV4vok", "FirebirdServerV2vok"}};
    TFirebird list;
    list.IsMsAdmin = true;
    const int firstPort = FreeTcpPort();
    // The search for a free port starts here, which is why the item's port is checked to be at
    // least firstPort.
    list.InstallFirstPort = std::to_string(firstPort);

    ASSERT_TRUE(list.ServiceInst(4));
    EXPECT_EQ(server_.Hits("firebird_4_x64.zip"), 1);
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Дистрибутив Firebird получен: " + Kits() + "Firebird_4_x64/"));
    // Logged compares whole lines, so this checks that no info line with an empty message was
    // written.
    EXPECT_FALSE(Logged("Info: TFirebird.ServiceInst: "));
    EXPECT_TRUE(Logged("Info: TFirebird.ServiceInst: Успешно установлен Firebird 4 и служба: Firebird Server - V4vok"));
    // Once unpacked, the downloaded archive must not stay in the program's Temp folder.
    EXPECT_FALSE(fs::exists(layout_.programDir + "Temp/firebird_4_x64.zip"));
    TFirebirdItem* item = list.FindByFBNum(4);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ServiceName, "FirebirdServerV4vok");
    EXPECT_EQ(item->FileName, "\"" + Kits() + "Firebird_4_x64/firebird\" -s V4vok");
    EXPECT_EQ(item->FirebirdVer, "4.0.11.33637");
    EXPECT_GE(std::stoi(item->FirebirdPort), firstPort);
    // The port written into the kit's firebird.conf is the one the item reports.
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(Kits() + "Firebird_4_x64/firebird.conf")), item->FirebirdPort);
    EXPECT_TRUE(fs::is_regular_file(Kits() + "Firebird_4_x64/instsvc"));

    ASSERT_TRUE(item->ServiceStart());
    EXPECT_TRUE(WaitListening(std::stoi(item->FirebirdPort), true));
    fs::create_directories(Root() + "db");
    // Creating a database through the kit's isql on the item's port proves that the started server
    // answers there.
    EXPECT_NO_THROW(KitIsql(Kits() + "Firebird_4_x64",
                            "create database '127.0.0.1/" + item->FirebirdPort + ":" + Root() + "db/four.fdb';\n"));
    EXPECT_TRUE(item->ServiceUninstall());
    // Uninstalling the service also removes the kit's folder.
    EXPECT_FALSE(fs::exists(Kits() + "Firebird_4_x64"));

    // 2.5 needs its embedded kit besides: both are fetched.
    list.InstallFirstPort = std::to_string(FreeTcpPort());
    // A fresh free port is used for this install, and it needs two archives, the server kit and
    // the embedded kit.
    ASSERT_TRUE(list.ServiceInst(2));
    EXPECT_EQ(server_.Hits("firebird_2_x64.zip"), 1);
    EXPECT_EQ(server_.Hits("firebird_2_x64_embedded.zip"), 1);
    EXPECT_TRUE(fs::exists(Kits() + "Firebird_2_x64/bin/firebird"));
    // The embedded kit is unpacked where EmbeddedFirebirdDir points.
    EXPECT_TRUE(fs::exists(list.EmbeddedFirebirdDir() + "firebird.conf"));
    ASSERT_NE(list.FindByFBNum(2), nullptr);
    EXPECT_TRUE(list.FindByFBNum(2)->ServiceUninstall());
}
