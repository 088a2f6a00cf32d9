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
    // and from the command line, the client's name from the server.
    const auto continued = [&](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with(kLogContinuation + kForgedHead + text);
        });
    };
    EXPECT_GE(continued("Info: forged alias"), 2);
    EXPECT_GE(continued("Info: forged client"), 1);
    EXPECT_TRUE(Logged("Info: TDBConvertor.DoDBConvert: " + std::string(TDBConvertor::kOptimizeName) +
                       " успешно завершена"));
}

} // namespace
