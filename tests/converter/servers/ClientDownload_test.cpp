// The product client fetched from the download server the first time it is
// needed, and what a failed fetch leaves; a server kit whose checksum does
// not match, that the disk cannot hold or whose link reaches a neighbouring
// kit is refused before anything is installed.
#include "converter/servers/FirebirdFetch.h"
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/system/T_Service.h"
#include "tests/converter/servers/KitServerTest.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/SmallDisk.h"

#include <filesystem>
#include <functional>
#include <optional>

using namespace testsupport;
namespace fs = std::filesystem;

using ClientDownloadTest = KitServerTest;

TEST_F(ClientDownloadTest, AMissingClientIsFetchedOnceAndThenFoundWithoutAWord) {
    const std::string client3 = Base() + "firebird_3_client/libfbclient.so";
    EXPECT_EQ(TFirebirdClient::FBClientFile("3.0.7.33374"), client3);
    EXPECT_EQ(ReadBytes(client3), ReadBytes(Built("firebird_3_client/libfbclient.so")));
    EXPECT_EQ(server_.Hits("firebird_3_client.zip_crc"), 1);
    EXPECT_EQ(server_.Hits("firebird_3_client.zip"), 1);
    EXPECT_TRUE(Logged("Info: TFirebirdClient.FBClientFile: Загрузка " + Base() + "firebird_3_client.zip"));
    EXPECT_TRUE(Logged("Info: TFirebirdClient.FBClientFile: Установлен клиент Firebird " + client3));
    EXPECT_FALSE(fs::exists(Base() + "firebird_3_client.zip")); // the archive goes once unpacked
    EXPECT_EQ(std::distance(fs::directory_iterator(Base()), fs::directory_iterator()), 1);

    const size_t lines = Log().size();
    EXPECT_EQ(TFirebirdClient::FBClientFile("3"), client3);
    EXPECT_EQ(server_.http().TotalHits(), 2);
    EXPECT_EQ(Log().size(), lines);

    for (const char* none : {"", "Не устанавливать", "5.0", "1"})
        EXPECT_EQ(TFirebirdClient::FBClientFile(none), "") << none;
    EXPECT_EQ(server_.http().TotalHits(), 2);

    // 2.5's message file is put beside the client folders too.
    const std::string client2 = Base() + "firebird_2_client/libfbclient.so";
    EXPECT_EQ(TFirebirdClient::FBClientFile("2.5.9"), client2);
    EXPECT_EQ(ReadBytes(Base() + "firebird.msg"), ReadBytes(Built("firebird_2_client/firebird.msg")));
}

// Each case begins with an incomplete client folder; a fetch that fails in
// any way (a damaged archive too) leaves it as it was, and no archive or
// unpacking folder behind.
TEST_F(ClientDownloadTest, AFailedFetchLeavesWhatWasThere) {
    const std::string name = "firebird_3_client";
    const std::string archive = Base() + name + ".zip";
    const std::string client = Base() + name + "/libfbclient.so";
    const std::string prefix = KitDownloadServer::kPrefix;
    const std::string wrongContent =
        WriteArchive(root_ / "wrong.zip", {FileEntry(name + "/readme.txt", "no library here"),
                                           FileEntry("firebird_4_client/libfbclient.so", "stray")});
    struct Case {
        const char* what;
        std::function<void(KitDownloadServer&)> serve;
        std::string logged; // {url} stands for the archive's address
        int fetches;
        bool reasonFollows = false; // the library's reason ends the line
    };
    const Case cases[] = {
        {"checksum differs", [&](KitDownloadServer& s) { s.WrongChecksum(name + ".zip", "123"); },
         "Error: TFirebirdClient.FBClientFile: Загружен файл " + archive +
             ", но CRC32 не совпадает(l=" + Crc32Text(ReadBytes(Built(name + ".zip"))) + ", s=123), загружаем снова",
         2},
        {"archive without the library",
         [&](KitDownloadServer& s) {
             s.http().Script(prefix + name + ".zip", HttpScript().Body(wrongContent));
             s.http().Script(prefix + name + ".zip_crc", HttpScript().Body(Crc32Text(wrongContent)));
         },
         "Error: TFirebirdClient.FBClientFile: Архив {url} не содержит firebird_3_client/libfbclient.so", 1},
        {"missing on the server",
         [&](KitDownloadServer& s) { s.http().Script(prefix + name + ".zip", HttpScript().Status(404)); },
         "Error: TFirebirdClient.FBClientFile: Отсутствует файл на сайте: {url} : 404, Not Found", 1},
        // The built package with its library damaged before the checksum was made.
        {"an entry damaged inside the archive",
         [&](KitDownloadServer& s) {
             const std::string damaged =
                 FlipInsideEntry(ReadBytes(Built(name + ".zip")), name + "/libfbclient.so", 100);
             s.http().Script(prefix + name + ".zip", HttpScript().Body(damaged));
             s.http().Script(prefix + name + ".zip_crc", HttpScript().Body(Crc32Text(damaged)));
         },
         "Error: TFirebirdClient.FBClientFile: Ошибка при распаковке архива " + archive +
             ": Error while extracting of file " + name + "/libfbclient.so with archive " + archive + " = ",
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Base());
        fs::create_directories(Base() + name);
        WriteBytes(Base() + name + "/firebird.msg", "old");
        // A CA of its own: the fixture's server keeps its root file.
        const std::string caDir = root_ / ("ca-" + std::to_string(&c - cases));
        fs::create_directories(caDir);
        KitDownloadServer server(caDir);
        c.serve(server);
        const std::string url = "https://" + server.Host() + prefix + name + ".zip";

        EXPECT_EQ(TFirebirdClient::FBClientFile("3"), "");
        EXPECT_EQ(server.Hits(name + ".zip"), c.fetches);
        std::string logged = c.logged;
        if (const auto at = logged.find("{url}"); at != std::string::npos) logged.replace(at, 5, url);
        if (c.reasonFollows) {
            const auto log = Log();
            EXPECT_TRUE(
                std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(logged); }))
                << logged;
        } else {
            EXPECT_TRUE(Logged(logged)) << logged;
        }
        EXPECT_TRUE(Logged("Error: TFirebirdClient.FBClientFile: Ошибка установки клиента Firebird " + client));
        EXPECT_EQ(ReadBytes(Base() + name + "/firebird.msg"), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(Base() + name), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(Base()), fs::directory_iterator()), 1);
    }

    // A good fetch replaces the incomplete folder as a whole.
    EXPECT_EQ(TFirebirdClient::FBClientFile("3"), client);
    EXPECT_EQ(ReadBytes(Base() + name + "/firebird.msg"), ReadBytes(Built(name + "/firebird.msg")));
}

// Folders beside the client folders that no fetch of the program set
// aside: one kept by hand as "<name>.old" (the name an earlier version set
// aside under), or one an earlier version left in a folder of its own. The
// client is looked for, and fetched when missing, as if they were not
// there; they stay as they are.
TEST_F(ClientDownloadTest, AClientFolderKeptBesideIsLeftAlone) {
    const std::string name = TFirebirdClient::ClientName(3);
    const std::string client = Base() + name + "/libfbclient.so";
    const struct {
        const char* what;
        std::string kept;
        bool clientThere;
    } cases[] = {
        {"kept by hand", Base() + name + ".old", false},
        {"in an earlier version's folder of its own", Base() + name + ".oldAb12Cd/" + name, false},
        {"kept beside the client", Base() + name + ".old", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Base());
        fs::create_directories(c.kept);
        WriteBytes(c.kept + "/libfbclient.so", "kept");
        if (c.clientThere) {
            fs::create_directories(Base() + name);
            WriteBytes(client, "in place");
        }
        const int fetches = server_.Hits(name + ".zip");
        EXPECT_EQ(TFirebirdClient::FBClientFile("3"), client);
        EXPECT_EQ(ReadBytes(c.kept + "/libfbclient.so"), "kept");
        EXPECT_EQ(server_.Hits(name + ".zip"), fetches + (c.clientThere ? 0 : 1));
        EXPECT_EQ(ReadBytes(client), c.clientThere ? "in place" : ReadBytes(Built(name + "/libfbclient.so")));
        EXPECT_EQ(std::distance(fs::directory_iterator(Base()), fs::directory_iterator()), 2);
    }
}

TEST_F(ClientDownloadTest, AKitWithAWrongChecksumIsRefusedAndNothingIsInstalled) {
    const std::string kit = Kits() + "Firebird_4_x64/";
    fs::create_directories(kit);
    WriteBytes(kit + "left-over", "x");
    server_.WrongChecksum("firebird_4_x64.zip", "1");
    TFirebird list;
    list.IsMsAdmin = true;

    EXPECT_FALSE(list.ServiceInst(4));
    EXPECT_EQ(server_.Hits("firebird_4_x64.zip"), 6); // the first attempt and five more
    EXPECT_TRUE(Logged("Error: TFirebird.ServiceInst: Ошибка копирования дистрибутива Firebird в " + kit));
    EXPECT_EQ(T_Service::ServiceByName("FirebirdServerV4vok").Name, "none");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(ReadBytes(kit + "left-over"), "x");
    EXPECT_FALSE(fs::exists(kit + "firebird.conf"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Kits()), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(layout_.programDir + "Temp/firebird_4_x64.zip"));
}

// The kits' folder on a disk of its own that cannot hold the unpacked kit
// (its archive comes to the program's Temp folder): refused before anything
// is written there, and fetched and placed whole once there is room.
TEST_F(ClientDownloadTest, AKitTheDiskCannotHoldIsNotPlacedUntilThereIsRoom) {
    fs::create_directories(Kits());
    SmallDisk disk(Kits(), 16 << 20);
    const std::string archive = layout_.programDir + "Temp/firebird_4_x64.zip";
    const auto fetch = [&] { return fbkit::FetchFolder("Firebird_4_x64", fbkit::kConfFile, Kits(), archive, 0); };

    const std::string refused = fetch();
    const std::string unpacking = "Ошибка при распаковке архива " + archive + ": Error while extracting archive ";
    EXPECT_TRUE(refused.starts_with(unpacking + archive + " = нет места на диске: для распаковки "))
        << refused;
    EXPECT_TRUE(fs::is_empty(Kits()));
    EXPECT_FALSE(fs::exists(archive));

    disk.Resize(64 << 20);
    EXPECT_EQ(fetch(), "");
    for (const char* file : {"security4.fdb", "libfbclient.so", "plugins/libEngine12.so"})
        EXPECT_TRUE(ReadBytes(Kits() + "Firebird_4_x64/" + file) == ReadBytes(Built("Firebird_4_x64/") + file)) << file;
    EXPECT_EQ(server_.Hits("firebird_4_x64.zip"), 2);
}

// A kit is unpacked beside its neighbours and moved in among them: a link in
// it that reaches a neighbour's security database is refused and the
// neighbour left as it was; links inside the kit come as they are.
TEST_F(ClientDownloadTest, AKitWhoseLinkReachesANeighbourIsRefused) {
    const std::string neighbour = Kits() + "Firebird_3_x64/security3.fdb";
    fs::create_directories(Kits() + "Firebird_3_x64");
    WriteBytes(neighbour, "the neighbour's users");
    const std::string archive = layout_.programDir + "Temp/firebird_4_x64.zip";
    const std::string prefix = KitDownloadServer::kPrefix;
    const ArchiveEntry conf = FileEntry("Firebird_4_x64/firebird.conf", "conf");
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::string error;
    };
    const Case cases[] = {
        {"a link to the neighbour's security database",
         {conf, SymlinkEntry("Firebird_4_x64/security4.fdb", "../Firebird_3_x64/security3.fdb")},
         "Ошибка при распаковке архива " + archive + ": Error while extracting of file " +
             "Firebird_4_x64/security4.fdb with archive " + archive + " = ссылка ведет за пределы папки"},
        {"links inside the kit",
         {conf, FileEntry("Firebird_4_x64/libfbclient.so", "client"),
          SymlinkEntry("Firebird_4_x64/libfbclient.so.3", "libfbclient.so")},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = WriteArchive(root_ / "kit.zip", c.entries);
        server_.http().Script(prefix + "firebird_4_x64.zip", HttpScript().Body(zip));
        server_.http().Script(prefix + "firebird_4_x64.zip_crc", HttpScript().Body(Crc32Text(zip)));

        EXPECT_EQ(fbkit::FetchFolder("Firebird_4_x64", fbkit::kConfFile, Kits(), archive, 0), c.error);
        EXPECT_EQ(ReadBytes(neighbour), "the neighbour's users");
        EXPECT_EQ(fs::exists(Kits() + "Firebird_4_x64"), c.error.empty());
        for (const auto& e : fs::directory_iterator(Kits()))
            EXPECT_FALSE(e.path().filename().string().starts_with("Firebird_4_x64.")) << e.path();
    }
    EXPECT_EQ(fs::read_symlink(Kits() + "Firebird_4_x64/libfbclient.so.3"), "libfbclient.so");
    EXPECT_EQ(ReadBytes(Kits() + "Firebird_4_x64/libfbclient.so.3"), "client");
}
