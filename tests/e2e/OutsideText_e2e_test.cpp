// `dbconvertor /RUN` whose texts from outside carry line breaks and heads
// exactly like the log's own records: the database list's alias, the same
// alias on the command line, and the process name that a client attached to
// the database gives the server (any program names itself so). The log holds
// them, and every line of it either begins with a time stamp of the run or
// continues a record.
#include "converter/run/TDBConvertor.h"
#include "framework/db/FbHandles.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/TextLocale.h"
#include "framework/text/DateTime.h"
#include "tests/e2e/ConversionMachine.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"

#include <algorithm>
#include <ibase.h>
#include <regex>

using namespace testsupport;

namespace {

const std::string kForgedHead = "13.12.2026 10:00:00:000 [main] ";

// A record's time stamp "dd.mm.yyyy hh:nn:ss:zzz" as a text that sorts by time.
std::string SortableStamp(const std::string& stamp) {
    return stamp.substr(6, 4) + stamp.substr(3, 2) + stamp.substr(0, 2) + stamp.substr(11, 12);
}

std::string StampNow() { return SortableStamp(text::FormatDateTime("dd.mm.yyyy hh:nn:ss:zzz", text::Now())); }

// A client of the database under a process name of its own choosing.
class NamedClient {
public:
    NamedClient(const std::string& address, const std::string& password, const std::string& processName) {
        fb::ParamBuffer dpb = fb::BuildDpb({"SYSDBA", password, "", 3});
        dpb.AddString(isc_dpb_process_name, processName);
        // The client reads the database's name (Cyrillic) in the thread's locale.
        const platform::ScopedUtf8TextLocale utf8;
        attachment_.Attach(fb::LoadClientLibrary(FbKitsDir() + "/firebird_3_client/libfbclient.so"), address, dpb, 0);
    }

private:
    fb::AttachmentHandle attachment_;
};

TEST_F(ConversionMachine, TextsFromOutsideStartNoRecordOfTheLog) {
    PlaceDatabase();
    const std::string alias = "Склад\r\n" + kForgedHead + "Info: forged alias";
    ListDatabaseAt(Db(), "Склад&#13;&#10;" + kForgedHead + "Info: forged alias");
    const NamedClient client(ServerAddress(SourcePort(), Db()), Password(),
                             "/opt/tovan/Client\r\n" + kForgedHead + "Info: forged client");

    const std::string from = StampNow();
    EXPECT_EQ(Run({"AliasBase=" + alias}), 0) << Summary();
    const std::string to = StampNow();

    const std::regex head(R"(^(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:\d{3}) \[(main|\d+)\] )");
    const std::vector<std::string> lines = ReadLogLines(DayLogFile(programDir_));
    ASSERT_FALSE(lines.empty());
    std::smatch m;
    for (const std::string& line : lines) {
        if (line.starts_with(kLogContinuation))
            continue;
        ASSERT_TRUE(std::regex_search(line, m, head)) << line;
        const std::string stamp = SortableStamp(m[1]);
        EXPECT_TRUE(stamp >= from && stamp <= to) << line;
    }
    // Each text did reach the log, inside a record: the alias from the list
    // and from the command line, the client's name from the server. The
    // command line is logged as it came (its break continues the record);
    // a value the program names in a line of its own stands escaped on it.
    const auto logged = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_GE(logged(kLogContinuation + kForgedHead + "Info: forged alias"), 1);
    EXPECT_GE(logged("Склад\\r\\n" + kForgedHead + "Info: forged alias"), 1);
    EXPECT_GE(logged("/opt/tovan/Client\\r\\n" + kForgedHead + "Info: forged client"), 1);
    EXPECT_TRUE(Logged("Info: TDBConvertor.DoDBConvert: " + std::string(TDBConvertor::kOptimizeName) +
                       " успешно завершена"));
}

// A client attached under a process name that carries a line break and,
// after it, a line just like the run's own success line. Wherever the
// program names the client, the name stands escaped on one line: no line of
// the log is the forged one, and the run's own summary is the only success.
TEST_F(ConversionMachine, AClientsNameStandsOnOneLineOfTheLog) {
    PlaceDatabase();
    const std::string forged = "13.12.2026 10:00:00 " + std::string(TDBConvertor::kOptimizeName) + " успешно завершена";
    const std::string name = Root() + "Tovan/SyncRecv\r\n" + forged;
    std::vector<std::string> args = AttachArgs();
    args.insert(args.begin(), TestHelperPath());
    args.push_back(name);
    HelperProcess client(args);
    ASSERT_TRUE(client.WaitReady());

    EXPECT_EQ(Run(), 0) << Summary();

    const std::string shown = Root() + "Tovan/SyncRecv\\r\\n" + forged;
    size_t named = 0;
    for (const std::string& line : ReadLogLines(DayLogFile(programDir_))) {
        EXPECT_EQ(line.find(kLogContinuation + forged), std::string::npos) << line;
        if (line.find(forged) == std::string::npos)
            continue;
        EXPECT_NE(line.find(shown), std::string::npos) << line;
        ++named;
    }
    EXPECT_GE(named, 1u); // the log does name it
    EXPECT_EQ(Summary().find(forged), std::string::npos) << Summary();
    EXPECT_TRUE(client.Running()); // not the program it named: disconnected on the server only
}

} // namespace
