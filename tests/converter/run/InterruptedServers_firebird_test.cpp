// The start-up completion of a conversion that was killed before its final
// step, as far as the new server goes: only a server the run installed is
// stopped and disabled, marked as disabled by a failed run; a server of the
// new version that was there before the run goes back to the port and the
// state the run found it in (disabled and marked again when the run had
// enabled it). Real
// servers of the relabelled version-4 kit run as services of a temporary
// machine.
#include "converter/run/InterruptedRun.h"
#include "converter/run/RunJournal.h"
#include "converter/run/TDBConvertor.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/system/T_RegWin.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbKits.h"
#include "tests/support/InstalledFbService.h"

#include <filesystem>
#include <optional>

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

class InterruptedServers : public ConverterTest, public testing::WithParamInterface<ServerCase> {};

TEST_P(InterruptedServers, OnlyTheRunsOwnServerIsDisabled_Relabelled4) {
    const ServerCase& c = GetParam();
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
    WriteBytes(data + "base.fdb", "S");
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

    const std::string summary = InterruptedRun::CompleteAtStart(journal);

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
    EXPECT_FALSE(fs::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(
    NewServer, InterruptedServers,
    testing::Values(ServerCase{"InstalledByTheRun", true, false, false, true, false,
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
    [](const testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// Killed in the servers' swap after the new database was placed; then a
// copy of the source was put over the new database. The next start puts the
// source back after all, and with it the swap: the source's server is on
// its port again, with its start type, and runs; the run's own new server is
// stopped and disabled.
TEST_F(ConverterTest, ASwapBegunAfterThePlacingGoesBackWithTheSource_Relabelled4) {
    InstalledFbService fb3("Firebird_3_x64");
    InstalledFbService fb4("Firebird_4_x64");
    const std::string portOld = std::to_string(fb3.port());
    const std::string portNew = std::to_string(fb4.port());
    const TJclServiceStartType startType = T_Service::ServiceByName(fb3.serviceName()).StartType;
    ASSERT_NE(startType, TJclServiceStartType::sstDisabled);
    {
        TFirebird list;
        TDBConvertor::MoveServers(list.FindByFBNum(3), list.FindByFBNum(4), portOld, portNew);
    }
    fb3.SetPortSeen(fb4.port());
    fb4.SetPortSeen(std::stoi(portOld));
    ASSERT_EQ(T_Service::ServiceByName(fb3.serviceName()).StartType, TJclServiceStartType::sstDisabled);

    const std::string data = Root() + "data/";
    fs::create_directories(data);
    const std::string source = FakeDatabaseHeader(61000, 1, "", std::string(3000, 'S'));
    WriteBytes(data + "base.fdb", source);
    WriteBytes(data + "base_.fdb", source);
    RunJournalData d = DeadConversion(data);
    d.actions = {{RunJournal::kServerInstall, {{"fbNum", "4"}}},
                 {RunJournal::kServerNew, {{"service", fb4.serviceName()}, {"port", portNew}, {"running", "1"}}},
                 {RunJournal::kRename, {{"from", d.run.source}, {"to", d.run.renamed}}},
                 {RunJournal::kPlace,
                  {{"oldService", fb3.serviceName()},
                   {"oldStartType", T_Service::ServiceStartTypeToStr(startType)},
                   {"newService", fb4.serviceName()},
                   {"portOld", portOld},
                   {"portNew", portNew},
                   {"database", "13.12.2026 01:02:03.0000"}}}};
    WriteBytes(JournalFile(), RunJournal::ToText(d));

    const std::string summary = InterruptedRun::CompleteAtStart(JournalFile());

    EXPECT_EQ(summary.find("Новая БД уже была на месте исходной"), std::string::npos) << summary;
    const TServiceRec old = T_Service::ServiceByName(fb3.serviceName());
    EXPECT_EQ(old.State, TJclServiceState::ssRunning);
    EXPECT_EQ(old.StartType, startType);
    EXPECT_EQ(fbconf::ReadPort(ReadBytes(fb3.kitDir() + "/firebird.conf")), portOld);
    fb3.SetPortSeen(std::stoi(portOld));
    EXPECT_TRUE(WaitListening(std::stoi(portOld), true));
    const TServiceRec fresh = T_Service::ServiceByName(fb4.serviceName());
    EXPECT_NE(fresh.State, TJclServiceState::ssRunning);
    EXPECT_EQ(fresh.StartType, TJclServiceStartType::sstDisabled);
    EXPECT_NE(summary.find("Служба " + fb3.serviceName() + " исходной БД на порту " + portOld + " работает\r\n"),
              std::string::npos)
        << summary;
    EXPECT_FALSE(fs::exists(JournalFile()));
}

} // namespace
