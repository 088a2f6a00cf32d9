// The start-up completion of a conversion that was killed before its final
// step, as far as the new server goes: only a server the run installed is
// stopped and disabled, marked as disabled by a failed run; a server of the
// new version that was there before the run goes back to the port and the
// state the run found it in (disabled and marked again when the run had
// enabled it). So, too, when the database files are gone and the journal is
// set aside. Real servers of the relabelled version-4 kit run as services of
// a temporary machine.
#include "converter/run/InterruptedRun.h"
#include "converter/run/RunJournal.h"
#include "converter/run/ServerSwap.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/db/FbDatabaseHeader.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbKits.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/faultshim/FaultShim.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <tuple>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct ServerCase {
    const char* name;
    bool installed; // the journal says the run installed the server
    bool ranBefore; // the server ran when the run found it
    bool runsAfter; // what the completion leaves
    bool disabledAfter;
    bool portBackAfter; // on the port the run found it on
    std::string says;   // a line of the summary, with <port> for that port
    // The run found the server disabled by a failed run (marked "Вручную")
    // and enabled it.
    bool enabledByTheRun = false;
    // The start type the failed run's mark holds afterwards; none: no mark.
    std::optional<TJclServiceStartType> markAfter = std::nullopt;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

// The journal of a conversion from 3 to 4 of data/base.fdb, whose program is gone.
RunJournalData DeadConversion(const std::string& data) {
    RunJournalData d;
    d.run.operation = "Конвертация БД";
    d.run.started = "13.12.2026 01:02:03";
    d.run.pid = 999999;
    d.run.source = data + "base.fdb";
    d.run.renamed = data + "base_.fdb";
    d.run.clone = data + "base_clone.fdb";
    d.run.fresh = data + "base_fix.fdb";
    d.run.bad = data + "base_bad.fdb";
    d.run.fbNumOld = 3;
    d.run.fbNumNew = 4;
    return d;
}

// An optimisation of data/base.fdb on the port, killed with the source renamed.
RunJournalData DeadOptimisation(const std::string& data, int port) {
    RunJournalData d = DeadConversion(data);
    d.run.operation = "Оптимизация БД (B/R)";
    d.run.fbNumNew = 3;
    d.run.portOld = std::to_string(port);
    d.actions = {{RunJournal::kRename, {{"from", d.run.source}, {"to", d.run.renamed}}}};
    return d;
}

// A conversion from 3 to 4 that had installed the new server and placed its
// new database (known by the identity), killed before the servers' swap.
RunJournalData DeadAfterThePlacing(const std::string& data, const InstalledFbService& fb3,
                                   const InstalledFbService& fb4, const std::string& portOld,
                                   const std::string& portNew, TJclServiceStartType oldStartType,
                                   const std::string& identity) {
    RunJournalData d = DeadConversion(data);
    d.actions = {{RunJournal::kServerInstall, {{"fbNum", "4"}}},
                 {RunJournal::kServerNew, {{"service", fb4.serviceName()}, {"port", portNew}, {"running", "1"}}},
                 {RunJournal::kRename, {{"from", d.run.source}, {"to", d.run.renamed}}},
                 {RunJournal::kPlace,
                  {{"oldService", fb3.serviceName()},
                   {"oldStartType", T_Service::ServiceStartTypeToStr(oldStartType)},
                   {"newService", fb4.serviceName()},
                   {"portOld", portOld},
                   {"portNew", portNew},
                   {"database", identity}}}};
    return d;
}

// The journals set aside under a time-stamped name in the program folder.
std::vector<std::string> SetAsideJournals(const std::string& programDir) {
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(programDir))
        if (e.path().filename().string().starts_with("dbconvertor_") && e.path().extension() == ".journal")
            kept.push_back(e.path().string());
    return kept;
}

// A server case, with the database files there (the source renamed) or gone
// (moved away by hand).
using ServerParam = std::tuple<ServerCase, bool>;

class InterruptedServers : public ConverterTest, public testing::WithParamInterface<ServerParam> {};

TEST_P(InterruptedServers, OnlyTheRunsOwnServerIsDisabled_Relabelled4) {
    const auto& [c, filesGone] = GetParam();
    InstalledFbService fb4("Firebird_4_x64");
    const std::string before = std::to_string(fb4.port());
    // The dead run had moved the server to a port of its own and, at its
    // structure comparison, started it.
    const std::string moved = std::to_string(FreeTcpPort());
    {
        TFirebird list;
        ASSERT_NE(list.FindByFBNum(4), nullptr);
        ASSERT_TRUE(list.FindByFBNum(4)->SetPort(moved));
    }
    fb4.SetPortSeen(std::stoi(moved));
    ASSERT_TRUE(WaitListening(std::stoi(moved), true));

    const std::string mark = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + fb4.serviceName() + "\\" +
                             TFirebirdItem::kFailedRunMark;
    if (c.enabledByTheRun) {
        ASSERT_TRUE(T_Service::ServiceStartTypeSet(fb4.serviceName(), TJclServiceStartType::sstDemand));
    }

    const std::string data = Root() + "data/";
    fs::create_directories(data);
    // Gone, the database and its renamed file; the copy tells the folder is the run's.
    WriteBytes(data + (filesGone ? "base_clone.fdb" : "base.fdb"), "S");
    RunJournalData d = DeadConversion(data);
    if (c.installed)
        d.actions.push_back({RunJournal::kServerInstall, {{"fbNum", "4"}}});
    d.actions.push_back({RunJournal::kServerNew,
                         {{"service", fb4.serviceName()}, {"port", before}, {"running", c.ranBefore ? "1" : "0"}}});
    if (c.enabledByTheRun)
        d.actions.push_back({RunJournal::kServerEnable, {{"service", fb4.serviceName()}}});
    d.actions.push_back({RunJournal::kPort, {{"service", fb4.serviceName()}, {"from", before}, {"to", moved}}});
    d.actions.push_back({RunJournal::kRename, {{"from", d.run.source}, {"to", d.run.renamed}}});
    const std::string journal = JournalFile();
    WriteBytes(journal, RunJournal::ToText(d));

    const std::string summary = InterruptedRun::CompleteAtStart(journal).summary;

    const TServiceRec service = T_Service::ServiceByName(fb4.serviceName());
    EXPECT_EQ(service.State == TJclServiceState::ssRunning, c.runsAfter);
    EXPECT_EQ(service.StartType == TJclServiceStartType::sstDisabled, c.disabledAfter);
    EXPECT_EQ(T_RegWin::Exists(mark), c.markAfter.has_value());
    if (c.markAfter) {
        EXPECT_EQ(T_RegWin::ValIntGet(mark), static_cast<int>(*c.markAfter));
    }
    const std::string port = fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf"));
    EXPECT_EQ(port, c.portBackAfter ? before : moved);
    if (c.runsAfter) {
        EXPECT_TRUE(WaitListening(std::stoi(port), true));
    }
    std::string says = c.says;
    if (const size_t at = says.find("<port>"); at != std::string::npos)
        says.replace(at, 6, port);
    EXPECT_NE(summary.find(says + "\r\n"), std::string::npos) << summary;
    // The source's server is not there at all: the source is back, but
    // nothing serves it, and the run is not complete.
    EXPECT_EQ(fs::exists(journal), !filesGone);
    if (!filesGone) {
        EXPECT_NE(summary.find("БД не обслуживается: нет службы сервера Firebird 3. Журнал "), std::string::npos)
            << summary;
        EXPECT_NE(summary.find(" еще не завершена: программа продолжит ее при следующем запуске\r\n"),
                  std::string::npos)
            << summary;
    }
    EXPECT_EQ(SetAsideJournals(layout_.programDir).size(), filesGone ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    NewServer, InterruptedServers,
    testing::Combine(testing::Values(ServerCase{"InstalledByTheRun", true, false, false, true, false,
                               "Новая служба FirebirdServerV4vok остановлена и отключена", false,
                               TJclServiceStartType::sstAuto},
                    ServerCase{"ThereAndRunningBefore", false, true, true, false, true,
                               "Служба FirebirdServerV4vok, установленная ранее, на порту <port> работает"},
                    ServerCase{"ThereAndStoppedBefore", false, false, false, false, true,
                               "Служба FirebirdServerV4vok, установленная ранее, на порту <port> остановлена"},
                    // Disabled again as the run found it, its mark holding the start type it had.
                    ServerCase{"DisabledByAFailedRunAndEnabledByTheRun", false, false, false, true, true,
                               "Служба FirebirdServerV4vok, установленная ранее, на порту <port> остановлена и "
                               "отключена",
                               true, TJclServiceStartType::sstDemand}),
                     testing::Bool()),
    [](const testing::TestParamInfo<ServerParam>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_FilesGone" : "");
    });

// Killed in the servers' swap after the new database was placed. What the
// next start finds under the source's name decides the servers: the source
// back (a copy of it put over the new database), or files gone, puts the
// swap back with the source: the source's server is on its port again, with
// its start type, and runs; the run's own new server is stopped and
// disabled. A file that cannot be told for either leaves both servers as
// they are, and the journal is set aside.
struct SwapCase {
    const char* name;
    std::optional<std::string> inPlace; // base.fdb, base_.fdb: only the copy when the files are gone
    bool swappedBack;
    bool setAside;
    std::string says; // a line of the summary, with <old> for the old service and <port> for its port
    // None of the run's files in the folder (its disk not mounted yet): the journal waits.
    bool nothingThere = false;
    // In place, a database the source's server made (a copy of the source
    // that a server opens), instead of inPlace's bytes.
    bool aDatabase = false;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

const std::string kSourceHeader = FakeDatabaseHeader(61000, 1, "", std::string(3000, 'S'));

// The product's clients of both versions, as the run had fetched them: a
// start connects to a database only through the client of its server.
void ProductClients(const std::string& root) {
    for (const char* client : {"firebird_3_client", "firebird_4_client"})
        if (!fs::exists(root + "Tovan/Firebird/" + client))
            CopyKit(client, root + "Tovan/Firebird");
}

// A database made at the file through the running server (one that a
// server can open: a start says the run is complete only when it does); the
// identity its header carries.
std::string MakeDatabase(const InstalledFbService& server, const std::string& file) {
    const std::string root = file.substr(0, file.find("/data/") + 1);
    ProductClients(root);
    fs::create_directories(fs::path(file).parent_path());
    server.Isql("create database '" + server.Address(file) + "';\n");
    fb::DatabaseHeader header;
    std::string error;
    if (!fb::ReadDatabaseHeader(file, header, error))
        throw std::runtime_error(error);
    return header.Identity();
}

// The files of a conversion killed after the placing in the folder: the new
// database under the source's name (made through the server), the source
// renamed; the identity the placing recorded.
std::string PlacedNewDatabase(const std::string& data, const InstalledFbService& server) {
    const std::string identity = MakeDatabase(server, data + "base.fdb");
    WriteBytes(data + "base_.fdb", kSourceHeader);
    return identity;
}

class SwapAfterThePlacing : public ConverterTest, public testing::WithParamInterface<SwapCase> {};

TEST_P(SwapAfterThePlacing, GoesBackWithTheSourceOnly_Relabelled4) {
    const SwapCase& c = GetParam();
    InstalledFbService fb3("Firebird_3_x64");
    InstalledFbService fb4("Firebird_4_x64");
    const std::string portOld = std::to_string(fb3.port());
    const std::string portNew = std::to_string(fb4.port());
    const TJclServiceStartType startType = T_Service::ServiceByName(fb3.serviceName()).StartType;
    ASSERT_NE(startType, TJclServiceStartType::sstDisabled);
    ProductClients(Root());
    const std::string data = Root() + "data/";
    fs::create_directories(data);
    if (c.aDatabase) {
        MakeDatabase(fb3, data + "base.fdb");
        WriteBytes(data + "base_.fdb", kSourceHeader);
    }
    {
        TFirebird list;
        serverswap::MoveServers(list.FindByFBNum(3), list.FindByFBNum(4), portOld, portNew);
    }
    fb3.SetPortSeen(fb4.port());
    fb4.SetPortSeen(std::stoi(portOld));
    ASSERT_EQ(T_Service::ServiceByName(fb3.serviceName()).StartType, TJclServiceStartType::sstDisabled);

    if (c.inPlace) {
        WriteBytes(data + "base.fdb", *c.inPlace);
        WriteBytes(data + "base_.fdb", kSourceHeader);
    } else if (!c.nothingThere && !c.aDatabase) {
        WriteBytes(data + "base_clone.fdb", kSourceHeader);
    }
    const RunJournalData d =
        DeadAfterThePlacing(data, fb3, fb4, portOld, portNew, startType, "13.12.2026 01:02:03.0000");
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_EQ(summary.find("Новая БД уже была на месте исходной"), std::string::npos) << summary;
    const TServiceRec old = T_Service::ServiceByName(fb3.serviceName());
    const TServiceRec fresh = T_Service::ServiceByName(fb4.serviceName());
    if (c.swappedBack) {
        ASSERT_EQ(old.State, TJclServiceState::ssRunning) << summary;
        EXPECT_EQ(old.StartType, startType);
        EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb3.kitDir() + "/firebird.conf")), portOld);
        fb3.SetPortSeen(std::stoi(portOld));
        EXPECT_TRUE(WaitListening(std::stoi(portOld), true));
        EXPECT_NE(fresh.State, TJclServiceState::ssRunning);
        EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstDisabled);
    } else {
        // As the swap left them: the new server serves on the old port.
        EXPECT_NE(old.State, TJclServiceState::ssRunning);
        EXPECT_EQ(old.StartType, TJclServiceStartType::sstDisabled);
        EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb3.kitDir() + "/firebird.conf")), portNew);
        EXPECT_EQ(fresh.State, TJclServiceState::ssRunning);
        EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), portOld);
    }
    std::string says = std::regex_replace(c.says, std::regex("<old>"), fb3.serviceName());
    says = std::regex_replace(says, std::regex("<new>"), fb4.serviceName());
    says = std::regex_replace(says, std::regex("<port>"), portOld);
    says = std::regex_replace(says, std::regex("<data>"), data);
    EXPECT_NE(summary.find(says + "\r\n"), std::string::npos) << summary;
    EXPECT_EQ(fs::exists(JournalFile()), c.nothingThere);
    EXPECT_EQ(SetAsideJournals(layout_.programDir).size(), c.setAside ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, SwapAfterThePlacing,
    testing::Values(SwapCase{"ACopyOfTheSource", std::nullopt, true, false,
                             "Служба <old> исходной БД на порту <port> работает", false, true},
                    SwapCase{"FilesGone", std::nullopt, true, true,
                             "Служба <old> исходной БД на порту <port> работает"},
                    SwapCase{"AFileThatCannotBeTold", std::string("no header"), false, true,
                             "Службы серверов Firebird оставлены как есть. Если на месте новая БД, на порту <port> "
                             "должна работать служба <new>, а служба <old> быть отключена; если исходная, на порту "
                             "<port> должна работать служба <old>"},
                    // An empty mount point is no proof that the files were moved: the swap stays.
                    SwapCase{"NoneOfItsFilesInTheFolder", std::nullopt, false, false,
                             "Файлы БД прерванной операции не найдены в папке <data>. Вероятно, это диск, который еще "
                             "не подключен: подключите его, программа завершит операцию при следующем запуске",
                             true}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Killed right after the new database took the source's place, before the
// servers' swap: the old server still on the old port, the new one on its
// own. What the next start finds decides what it may do to the servers: with
// the database's folder away (a disk not mounted yet) nothing at all; with
// the new database in place it finishes the swap, first enabling a new
// server that a failed run (or a completion that took the run for one)
// disabled with its mark; a server disabled by someone else stays so, and
// the run is not complete while nothing serves the database.
struct PlacedCase {
    const char* name;
    // The database's folder at the start: there, away, or there but empty
    // (the mount point of a disk not mounted yet).
    enum class Folder { kThere, kAway, kEmpty } folder;
    enum class NewServer { kAsTheRunLeftIt, kDisabledWithTheMark, kDisabledByHand } newServer;
    bool done;          // the journal goes, and the summary says the run is complete
    bool swapped;       // the new server serves the old port, the old one is disabled
    std::string says;   // a line of the summary, with <new> and <port> for the new service and the old port
};

void PrintTo(const PlacedCase& c, std::ostream* os) { *os << c.name; }

class KilledAfterThePlacing : public ConverterTest, public testing::WithParamInterface<PlacedCase> {};

TEST_P(KilledAfterThePlacing, TheServersFollowWhatTheStartFinds_Relabelled4) {
    const PlacedCase& c = GetParam();
    using NewServer = PlacedCase::NewServer;
    InstalledFbService fb3("Firebird_3_x64");
    InstalledFbService fb4("Firebird_4_x64");
    const std::string portOld = std::to_string(fb3.port());
    const std::string portNew = std::to_string(fb4.port());
    const TJclServiceStartType oldType = T_Service::ServiceByName(fb3.serviceName()).StartType;
    const std::string mark = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + fb4.serviceName() + "\\" +
                             TFirebirdItem::kFailedRunMark;
    if (c.newServer != NewServer::kAsTheRunLeftIt) {
        TFirebird list;
        TFirebirdItem& server = *list.FindByFBNum(4);
        ASSERT_TRUE(server.ServiceStop());
        if (c.newServer == NewServer::kDisabledWithTheMark)
            server.DisableAfterFailure();
        else
            ASSERT_TRUE(server.ServiceStartTypeSet(TJclServiceStartType::sstDisabled));
        ASSERT_EQ(T_RegWin::Exists(mark), c.newServer == NewServer::kDisabledWithTheMark);
    }
    const TServiceRec newBefore = T_Service::ServiceByName(fb4.serviceName());

    const std::string data = Root() + "data/";
    RunJournalData d = DeadAfterThePlacing(data, fb3, fb4, portOld, portNew, oldType, PlacedNewDatabase(data, fb3));
    d.run.portOld = portOld;
    const std::string text = RunJournal::ToText(d);
    WriteBytes(JournalFile(), text);
    const std::string away = Root() + "data.away";
    if (c.folder != PlacedCase::Folder::kThere)
        fs::rename(data, away);
    if (c.folder == PlacedCase::Folder::kEmpty)
        fs::create_directories(data);

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    const TServiceRec old = T_Service::ServiceByName(fb3.serviceName());
    const TServiceRec now = T_Service::ServiceByName(fb4.serviceName());
    const std::string oldPort = fbconf::ReadPort(ReadBytes(fb3.kitDir() + "/firebird.conf"));
    const std::string newPort = fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf"));
    if (c.swapped) {
        EXPECT_EQ(newPort, portOld);
        EXPECT_EQ(oldPort, portNew);
        EXPECT_EQ(old.StartType, TJclServiceStartType::sstDisabled);
        EXPECT_NE(old.State, TJclServiceState::ssRunning);
    } else {
        // Untouched: ports, states, start types and the mark.
        EXPECT_EQ(oldPort, portOld);
        EXPECT_EQ(newPort, portNew);
        EXPECT_EQ(old.State, TJclServiceState::ssRunning);
        EXPECT_EQ(old.StartType, oldType);
        EXPECT_EQ(now.State, newBefore.State);
        EXPECT_EQ(now.StartType, newBefore.StartType);
    }
    if (c.done) {
        EXPECT_EQ(now.State, TJclServiceState::ssRunning);
        EXPECT_NE(now.StartType, TJclServiceStartType::sstDisabled);
        EXPECT_FALSE(T_RegWin::Exists(mark));
        fb4.SetPortSeen(std::stoi(portOld));
        EXPECT_TRUE(WaitListening(std::stoi(portOld), true));
        EXPECT_FALSE(fs::exists(JournalFile()));
    } else {
        EXPECT_TRUE(ReadBytes(JournalFile()) == text);
        EXPECT_EQ(T_RegWin::Exists(mark), c.newServer == NewServer::kDisabledWithTheMark);
    }
    if (c.swapped)
        fb3.SetPortSeen(std::stoi(portNew));
    const std::string head = "Прерванная операция \"Конвертация БД\" от 13.12.2026 01:02:03 ";
    EXPECT_NE(summary.find(head + (c.done ? "завершена при запуске программы: новая БД на месте исходной\r\n"
                                          : "еще не завершена: программа продолжит ее при следующем запуске\r\n")),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("НЕ РАБОТАЕТ") == std::string::npos, c.done) << summary;
    std::string says = std::regex_replace(c.says, std::regex("<new>"), fb4.serviceName());
    says = std::regex_replace(says, std::regex("<port>"), portOld);
    says = std::regex_replace(says, std::regex("<journal>"), JournalFile());
    says = std::regex_replace(says, std::regex("<data>"), data);
    says = std::regex_replace(says, std::regex("<newName>"), T_Service::ServiceByName(fb4.serviceName()).DisplayName);
    EXPECT_NE(summary.find(says + "\r\n"), std::string::npos) << summary;
    EXPECT_TRUE(SetAsideJournals(layout_.programDir).empty());
    if (c.folder == PlacedCase::Folder::kThere) {
        // The files follow the servers: the source kept only with the placing finished.
        EXPECT_EQ(fs::exists(data + "base_.fdb"), !c.swapped);
    } else {
        fs::remove(data);
        fs::rename(away, data);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Start, KilledAfterThePlacing,
    testing::Values(PlacedCase{"WithTheFolderAway", PlacedCase::Folder::kAway,
                               PlacedCase::NewServer::kAsTheRunLeftIt, false, false,
                               "Файлы БД и службы серверов Firebird оставлены как есть. Журнал <journal> сохранен для "
                               "следующего запуска"},
                    PlacedCase{"WithTheFolderAwayAndTheNewServerMarked", PlacedCase::Folder::kAway,
                               PlacedCase::NewServer::kDisabledWithTheMark, false, false,
                               "Если на месте новая БД, на порту <port> должна работать служба <new>, а служба "
                               "FirebirdServerV3vok быть отключена; если исходная, на порту <port> должна работать "
                               "служба FirebirdServerV3vok"},
                    // An empty mount point: the files are not known to be moved, nothing changes.
                    PlacedCase{"WithTheFolderEmpty", PlacedCase::Folder::kEmpty,
                               PlacedCase::NewServer::kAsTheRunLeftIt, false, false,
                               "Файлы БД прерванной операции не найдены в папке <data>. Вероятно, это диск, который еще "
                               "не подключен: подключите его, программа завершит операцию при следующем запуске"},
                    PlacedCase{"TheNewServerDisabledWithTheMark", PlacedCase::Folder::kThere,
                               PlacedCase::NewServer::kDisabledWithTheMark, true, true,
                               "Служба <new> на порту <port> работает"},
                    // The old server, serving, is stopped only for one that can take its place.
                    PlacedCase{"TheNewServerDisabledByHand", PlacedCase::Folder::kThere,
                               PlacedCase::NewServer::kDisabledByHand, false, false,
                               "Служба <newName> отключена. Включите ее в окне \"Настройка Firebird\" или в "
                               "диспетчере служб: тип запуска \"Автоматически\" или \"Вручную\". Затем запустите "
                               "программу снова: она завершит операцию"}),
    [](const testing::TestParamInfo<PlacedCase>& info) { return std::string(info.param.name); });

} // namespace

// A journal that names no server (the run was killed before the placing) is
// judged by the database's port: another server of the version on the
// machine, stopped and listed after the one that serves, does not keep the
// run from being complete.
TEST_F(ConverterTest, AJournalThatNamesNoServerIsJudgedByTheDatabasesPort) {
    InstalledFbService fb3("Firebird_3_x64");
    const std::string idle = "FirebirdServerZZZ";
    ASSERT_TRUE(T_Service::ServiceInstall(idle, "Firebird Server - ZZZ", "", "LocalSystem",
                                          "\"" + fb3.programDir() + "/firebird\" -s ZZZ"));
    const std::string data = Root() + "data/";
    fs::create_directories(data);
    const RunJournalData d = DeadOptimisation(data, fb3.port());
    MakeDatabase(fb3, d.run.renamed);
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_NE(summary.find("Прерванная операция \"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 отменена при "
                           "запуске программы: исходная БД на месте\r\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("НЕ РАБОТАЕТ"), std::string::npos) << summary;
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_TRUE(fs::exists(d.run.source));
    EXPECT_TRUE(T_Service::ServiceUnInstall(idle));
}

// A completion whose journal cannot be removed does not say the run is
// complete: it marks the journal, and the next start only removes it. A
// product's service that the administrator stopped meanwhile stays stopped.
TEST_F(ConverterTest, AJournalThatCannotBeRemovedIsOnlyRemovedByTheNextStart) {
    InstalledFbService fb3("Firebird_3_x64");
    const std::string keeper = "TovanKeeper";
    ASSERT_TRUE(T_Service::ServiceInstall(keeper, "Tovan Keeper", "", "LocalSystem",
                                          "\"" + TestHelperPath() + "\" service"));
    const std::string data = Root() + "data/";
    RunJournalData d = DeadOptimisation(data, fb3.port());
    MakeDatabase(fb3, d.run.renamed);
    d.actions.insert(d.actions.begin(), {RunJournal::kServiceStop, {{"service", keeper}}});
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    InterruptedRun::Completion first;
    {
        const FaultShim kept(Fault::UnlinkFails, JournalFile());
        first = InterruptedRun::CompleteAtStart(JournalFile());
        EXPECT_GT(kept.Hits(), 0);
    }
    EXPECT_EQ(first.outcome, InterruptedRun::Outcome::kNotYet);
    EXPECT_EQ(first.summary.find("завершена при запуске программы"), std::string::npos) << first.summary;
    EXPECT_NE(first.summary.find("Ошибка удаления журнала выполнения " + JournalFile() +
                                 ": отказано в доступе. Удалите журнал вручную: программа при следующем запуске "
                                 "только удалит его\r\n"),
              std::string::npos)
        << first.summary;
    ASSERT_TRUE(fs::exists(JournalFile()));
    EXPECT_NE(ReadBytes(JournalFile()).find(RunJournal::kCompleted), std::string::npos);
    EXPECT_EQ(T_Service::ServiceByName(keeper).State, TJclServiceState::ssRunning);
    ASSERT_EQ(T_Service::ServiceStop(keeper, 0, false, 10).State, TJclServiceState::ssStopped);

    const InterruptedRun::Completion second = InterruptedRun::CompleteAtStart(JournalFile());

    EXPECT_EQ(second.outcome, InterruptedRun::Outcome::kCompleted);
    EXPECT_EQ(second.headline, "Прерванная операция \"Оптимизация БД (B/R)\" от 13.12.2026 01:02:03 была завершена "
                               "ранее: ее журнал " + JournalFile() + " удален");
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_EQ(T_Service::ServiceByName(keeper).State, TJclServiceState::ssStopped);
    EXPECT_TRUE(T_Service::ServiceUnInstall(keeper));
}

// The source's server (3) and the new one (the relabelled 4), each on a port
// of its own, as a conversion killed after its placing left them.
class TwoServersTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        fb3_ = std::make_unique<InstalledFbService>("Firebird_3_x64");
        fb4_ = std::make_unique<InstalledFbService>("Firebird_4_x64");
        portOld_ = std::to_string(fb3_->port());
        portNew_ = std::to_string(fb4_->port());
        oldType_ = T_Service::ServiceByName(fb3_->serviceName()).StartType;
    }
    void TearDown() override {
        fb4_.reset();
        fb3_.reset();
        ConverterTest::TearDown();
    }
    std::unique_ptr<InstalledFbService> fb3_, fb4_;
    std::string portOld_, portNew_;
    TJclServiceStartType oldType_ = TJclServiceStartType::sstAuto;
};

// A completion that keeps its journal because a service the run stopped
// cannot start (its program is gone) is tried again at every start. The swap
// it finished is not done again: the new server serving the database keeps
// running, its clients are not cut at each start.
TEST_F(TwoServersTest, ASwapDoneIsNotDoneAgainAtTheNextStart_Relabelled4) {
    InstalledFbService& fb3 = *fb3_;
    InstalledFbService& fb4 = *fb4_;
    const std::string& portOld = portOld_;
    const std::string& portNew = portNew_;
    const TJclServiceStartType oldType = oldType_;
    {
        TFirebird list;
        serverswap::MoveServers(list.FindByFBNum(3), list.FindByFBNum(4), portOld, portNew);
    }
    fb3.SetPortSeen(fb4.port());
    fb4.SetPortSeen(std::stoi(portOld));
    const std::string gone = "TovanGone";
    ASSERT_TRUE(T_Service::ServiceInstall(gone, "Tovan Gone", "", "LocalSystem", "\"" + Root() + "no/such/program\""));

    const std::string data = Root() + "data/";
    const std::string identity = PlacedNewDatabase(data, fb4);
    RunJournalData d = DeadAfterThePlacing(data, fb3, fb4, portOld, portNew, oldType, identity);
    d.actions.insert(d.actions.begin(), {RunJournal::kServiceStop, {{"service", gone}}});
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    auto serverPid = [&] {
        std::error_code ec;
        return platform::QueryServiceStatus_sys(fb4.serviceName(), ec).pid;
    };
    const int before = serverPid();
    ASSERT_GT(before, 0);
    for (int start = 1; start <= 2; ++start) {
        const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;
        EXPECT_NE(summary.find("Журнал " + JournalFile() + " сохранен для следующего запуска: не запущены службы " +
                               gone + "\r\n"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("Служба " + fb4.serviceName() + " на порту " + portOld + " работает\r\n"),
                  std::string::npos)
            << summary;
        EXPECT_EQ(serverPid(), before) << "start " << start;
        EXPECT_TRUE(fs::exists(JournalFile()));
    }
    EXPECT_EQ(T_Service::ServiceByName(fb3.serviceName()).StartType, TJclServiceStartType::sstDisabled);
    EXPECT_TRUE(T_Service::ServiceUnInstall(gone));
}

// Another Firebird server attached to the database (a query on an external
// database, say) was stopped with the product's programs. While the
// database's folder is away, the start holds the run's own servers only:
// the other one (here a stand-in service named as a Firebird server is)
// serves its own databases again.
TEST_F(TwoServersTest, WhileTheFilesAreAwayOnlyTheRunsOwnServersAreHeld_Relabelled4) {
    const std::string other = "FirebirdServerOther";
    ASSERT_TRUE(T_Service::ServiceInstall(other, "Firebird Server - Other", "", "LocalSystem",
                                          "\"" + TestHelperPath() + "\" service"));
    const std::string data = Root() + "data/";
    RunJournalData d =
        DeadAfterThePlacing(data, *fb3_, *fb4_, portOld_, portNew_, oldType_, PlacedNewDatabase(data, *fb3_));
    d.run.portOld = portOld_;
    d.actions.insert(d.actions.begin(), {RunJournal::kServiceStop, {{"service", other}}});
    WriteBytes(JournalFile(), RunJournal::ToText(d));
    fs::rename(data, Root() + "data.away");
    const TServiceRec newBefore = T_Service::ServiceByName(fb4_->serviceName());

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_EQ(T_Service::ServiceByName(other).State, TJclServiceState::ssRunning) << summary;
    T_Service::ServiceStop(other, 0, false, 10);
    EXPECT_TRUE(T_Service::ServiceUnInstall(other));
    EXPECT_EQ(T_Service::ServiceByName(fb3_->serviceName()).State, TJclServiceState::ssRunning);
    EXPECT_EQ(T_Service::ServiceByName(fb4_->serviceName()).State, newBefore.State);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4_->kitDir() + "/firebird.conf")), portNew_);
    EXPECT_TRUE(fs::exists(JournalFile()));
    fs::rename(Root() + "data.away", data);
}

// The new server, disabled by a failed run with its mark, cannot run (its
// program may not be run). Nothing proves that the new server can take the
// old port, so the source's server serving it is not stopped, no server is
// changed and neither are the files; the journal waits, and the summary
// says why. Once the program may be run again, the next start finishes the
// swap and the placing.
TEST_F(TwoServersTest, ANewServerThatCannotRunStopsNoServer_Relabelled4) {
    InstalledFbService& fb3 = *fb3_;
    InstalledFbService& fb4 = *fb4_;
    const std::string& portOld = portOld_;
    const std::string& portNew = portNew_;
    const TJclServiceStartType oldType = oldType_;
    const TJclServiceStartType newType = T_Service::ServiceByName(fb4.serviceName()).StartType;
    {
        TFirebird list;
        TFirebirdItem& server = *list.FindByFBNum(4);
        ASSERT_TRUE(server.ServiceStop());
        server.DisableAfterFailure();
    }
    const std::string program = fb4.programDir() + "/firebird";
    fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);

    const std::string data = Root() + "data/";
    const std::string identity = PlacedNewDatabase(data, fb3);
    const std::string text =
        RunJournal::ToText(DeadAfterThePlacing(data, fb3, fb4, portOld, portNew, oldType, identity));
    WriteBytes(JournalFile(), text);
    auto servingPid = [&] {
        std::error_code ec;
        return platform::QueryServiceStatus_sys(fb3.serviceName(), ec).pid;
    };
    const int serving = servingPid();
    ASSERT_GT(serving, 0);
    const std::string placed = ReadBytes(data + "base.fdb"), renamed = ReadBytes(data + "base_.fdb");

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_EQ(servingPid(), serving);
    const TServiceRec old = T_Service::ServiceByName(fb3.serviceName());
    const TServiceRec now = T_Service::ServiceByName(fb4.serviceName());
    EXPECT_EQ(old.StartType, oldType);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb3.kitDir() + "/firebird.conf")), portOld);
    EXPECT_NE(now.State, TJclServiceState::ssRunning);
    EXPECT_EQ(now.StartType, TJclServiceStartType::sstDisabled);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), portNew);
    const std::string mark = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + fb4.serviceName() + "\\" +
                             TFirebirdItem::kFailedRunMark;
    ASSERT_TRUE(T_RegWin::Exists(mark));
    EXPECT_EQ(T_RegWin::ValIntGet(mark), static_cast<int>(newType));
    EXPECT_TRUE(ReadBytes(data + "base.fdb") == placed);
    EXPECT_TRUE(ReadBytes(data + "base_.fdb") == renamed);
    EXPECT_NE(summary.find("Программа службы " + now.DisplayName + " не может быть запущена: " + program +
                           " (нет права на выполнение)."),
              std::string::npos)
        << summary;
    // The new database is known to be in place: only that ending's advice.
    EXPECT_NE(summary.find("На месте новая БД: на порту " + portOld + " должна работать служба " + fb4.serviceName() +
                           ", а служба " + fb3.serviceName() + " быть отключена\r\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("Если на месте новая БД"), std::string::npos) << summary;
    EXPECT_TRUE(ReadBytes(JournalFile()) == text);

    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    const std::string done = InterruptedRun::CompleteAtStart(JournalFile()).summary;
    EXPECT_NE(done.find("завершена при запуске программы: новая БД на месте исходной\r\n"), std::string::npos) << done;
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), portOld);
    EXPECT_EQ(T_Service::ServiceByName(fb4.serviceName()).State, TJclServiceState::ssRunning);
    EXPECT_FALSE(fs::exists(data + "base_.fdb"));
    EXPECT_FALSE(fs::exists(JournalFile()));
    fb3.SetPortSeen(fb4.port());
    fb4.SetPortSeen(std::stoi(portOld));
}

// The new server runs and answers on its own port, but ends at once on the
// old one (here its program is made to). The swap is undone: the servers go
// back as they were found, the source's server serving, and the failure is
// journalled. The next start does not cut the database's clients off for
// the same swap again: it changes nothing and says what to do by hand.
TEST_F(TwoServersTest, ASwapThatFailedIsNotTriedAgain_Relabelled4) {
    InstalledFbService& fb3 = *fb3_;
    InstalledFbService& fb4 = *fb4_;
    const std::string program = fb4.programDir() + "/firebird";
    fs::rename(program, program + ".real");
    WriteBytes(program, "#!/bin/sh\ngrep -q '^RemoteServicePort = " + portOld_ + "$' '" + fb4.kitDir() +
                            "/firebird.conf' && exit 1\nexec '" + program + ".real' \"$@\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const std::string data = Root() + "data/";
    const std::string identity = PlacedNewDatabase(data, fb3);
    WriteBytes(JournalFile(),
               RunJournal::ToText(DeadAfterThePlacing(data, fb3, fb4, portOld_, portNew_, oldType_, identity)));
    auto pid = [](const std::string& service) {
        std::error_code ec;
        return platform::QueryServiceStatus_sys(service, ec).pid;
    };

    const std::string first = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_NE(first.find("Служба " + fb4.serviceName() + " не запустилась на порту " + portOld_ +
                         ": службы серверов Firebird возвращены в прежнее состояние\r\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb3.kitDir() + "/firebird.conf")), portOld_);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), portNew_);
    EXPECT_EQ(T_Service::ServiceByName(fb3.serviceName()).StartType, oldType_);
    EXPECT_TRUE(WaitListening(std::stoi(portOld_), true));
    const std::optional<RunJournalData> journal = RunJournal::Load(JournalFile());
    ASSERT_TRUE(journal.has_value());
    EXPECT_TRUE(journal->Has(RunJournal::kSwapFailed));
    const int serving = pid(fb3.serviceName());
    ASSERT_GT(serving, 0);

    const std::string second = InterruptedRun::CompleteAtStart(JournalFile()).summary;

    EXPECT_EQ(pid(fb3.serviceName()), serving);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb4.kitDir() + "/firebird.conf")), portNew_);
    EXPECT_NE(second.find("Перевод службы " + fb4.serviceName() + " на порт " + portOld_ + " уже не удался ("),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("еще не завершена: программа продолжит ее при следующем запуске"), std::string::npos)
        << second;
    EXPECT_TRUE(fs::exists(JournalFile()));
}

// The files are partly there but not the database (moved by hand), and the
// server that must serve it cannot start: the journal is set aside, and its
// summary says what to do by hand, not to start the program again.
TEST_F(ConverterTest, ASetAsideJournalWithTheServerDisabledSaysToFinishByHand) {
    InstalledFbService fb3("Firebird_3_x64");
    const std::string service = fb3.serviceName();
    {
        TFirebird list;
        ASSERT_TRUE(list.FindByFBNum(3)->ServiceStop());
    }
    ASSERT_TRUE(T_Service::ServiceStartTypeSet(service, TJclServiceStartType::sstDisabled));
    const std::string data = Root() + "data/";
    fs::create_directories(data);
    const RunJournalData d = DeadOptimisation(data, fb3.port());
    WriteBytes(d.run.clone, "C");
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    const InterruptedRun::Completion done = InterruptedRun::CompleteAtStart(JournalFile());

    EXPECT_EQ(done.outcome, InterruptedRun::Outcome::kByHand);
    EXPECT_NE(done.summary.find("должна обслуживать служба " + T_Service::ServiceByName(service).DisplayName +
                                ", а она не может быть запущена\r\n"),
              std::string::npos)
        << done.summary;
    EXPECT_EQ(done.summary.find("запустите программу снова"), std::string::npos) << done.summary;
    EXPECT_EQ(T_Service::ServiceByName(service).StartType, TJclServiceStartType::sstDisabled);
    EXPECT_FALSE(fs::exists(JournalFile()));
    EXPECT_EQ(SetAsideJournals(layout_.programDir).size(), 1u);
}
