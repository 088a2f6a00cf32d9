// The service list and its items without a running server: reading an
// item, versions, look-ups, the free-port search, the install reasons, the
// port change of a stopped server, refused removals and the client files.
#include "converter/servers/FirebirdKit.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdClient.h"
#include "framework/platform/Processes.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "framework/text/Convert.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;
using S = TJclServiceState;

namespace {

// A socket listening on 127.0.0.1:port for the object's life; bad() when the port was taken.
class Listener {
public:
    // The descriptor is opened with SOCK_CLOEXEC so that processes started during the test do not
    // inherit the port. The listener is bound only to 127.0.0.1. ok_ is true only when both bind
    // and listen succeed.
    explicit Listener(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The && short-circuits, so listen is called only on a socket that was bound. A port
        // already in use fails at bind and leaves ok_ false.
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
    }
    // The port is released when the object dies, so clearing a vector of listeners frees every
    // port it held.
    ~Listener() { ::close(fd_); }
    // Copies are deleted so that two objects never close the same descriptor.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool bad() const { return !ok_; }

private:
    int fd_;
    bool ok_ = false;
};

// Matches a whole log message exactly, not a part of one, so each expectation below spells out the
// full text, including a leading space on continuation lines.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

class FirebirdListTest : public MachineRootTest {
protected:
    // A server folder: the executable "firebird" with its version marker and,
    // when conf is given, firebird.conf (one folder up for bin/ folders).
    std::string Server(const std::string& rel, const std::string& version, const std::string* conf = nullptr) {
        // Every server folder gets an empty "firebird" executable; the items read only its path
        // and the marker beside it.
        const std::string dir = Root() + rel;
        fs::create_directories(dir);
        WriteBytes(dir + "firebird", "");
        // An empty version writes no marker, which gives an item with no version.
        if (!version.empty())
            WriteBytes(dir + "firebird.version", "LI-V" + version + "\n");
        // For a rel ending in "bin/", firebird.conf goes one folder up. For example,
        // "opt/Firebird/Firebird_2_x64/bin/" puts it in "opt/Firebird/Firebird_2_x64/", where
        // ConfFile looks (checked at 658).
        if (conf != nullptr)
            WriteBytes((rel.ends_with("bin/") ? dir + "../" : dir) + "firebird.conf", *conf);
        return dir;
    }
    // Registers the instance as service "FirebirdServer"+instance with the quoted command line
    // "\"dir/firebird\" -s instance", account LocalSystem and automatic start. The returned
    // pointer is whatever ItemsAdd gives.
    TFirebirdItem* Add(TFirebird& list, const std::string& instance, const std::string& dir, S state) {
        return list.ItemsAdd("FirebirdServer" + instance, "\"" + dir + "firebird\" -s " + instance,
                             "Firebird Server - " + instance, "LocalSystem", state, TJclServiceStartType::sstAuto);
    }
    // The log's lines without time stamp and thread; the further lines of a
    // message without their continuation mark.
    std::vector<std::string> Log() const { return testsupport::ReadLogMessages(DayFile()); }
};

TEST_F(FirebirdListTest, AnItemIsReadFromItsCommandLineExecutableAndConf) {
    // The trailing "# kit" must not become part of the port: the item reads "3061".
    const std::string port3 = "A = 1\nRemoteServicePort = 3061 # kit\n";
    // The commented line is skipped, and a line written without spaces round "=" is still read,
    // giving "3062".
    const std::string port25 = "#RemoteServicePort = 3050\nRemoteServicePort=3062\n";
    const std::string dir3 = Server("opt/Fire-server/Firebird_3_x64/", "3.0.11.33637", &port3);
    const std::string dir25 = Server("opt/Firebird/Firebird_2_x64/bin/", "2.5.9.27139", &port25);
    const std::string dirNone = Root() + "gone-server/"; // "-s" inside a word of an unquoted path

    TFirebird list;
    // A fresh list on this test's machine root finds no services, so the items below are the only
    // ones.
    ASSERT_EQ(list.Count(), 0);
    TFirebirdItem* fb3 = Add(list, "V3vok", dir3, S::ssRunning);
    // Index is the item's position in the list: this first item gets 0, and the next gets 1.
    EXPECT_EQ(fb3->Index, 0);
    EXPECT_EQ(fb3->Executable(), dir3 + "firebird"); // "-s" inside the quoted path does not cut it
    EXPECT_EQ(fb3->FirebirdDir, dir3);
    EXPECT_EQ(fb3->FirebirdInstance, "V3vok");
    EXPECT_EQ(fb3->FirebirdVer, "3.0.11.33637");
    EXPECT_EQ(fb3->FirebirdPort, "3061");
    // FBNum is the major number of FirebirdVer: "3.0.11.33637" gives 3.
    EXPECT_EQ(fb3->FBNum(), 3);

    TFirebirdItem* fb25 = Add(list, "V2vok", dir25, S::ssStopped);
    EXPECT_EQ(fb25->Index, 1);
    EXPECT_EQ(fb25->FirebirdDir, dir25);
    EXPECT_EQ(fb25->ConfFile(), Root() + "opt/Firebird/Firebird_2_x64/firebird.conf");
    EXPECT_EQ(fb25->FirebirdPort, "3062");
    EXPECT_EQ(fb25->FBNum(), 2);

    TFirebirdItem* none = list.ItemsAdd("FirebirdServerX", dirNone + "fbserver", "Firebird Server - X", "",
                                        S::ssStopped, TJclServiceStartType::sstDemand);
    EXPECT_EQ(none->FirebirdDir, dirNone);
    EXPECT_EQ(none->FirebirdVer, "");
    EXPECT_EQ(none->FirebirdPort, "");
    EXPECT_EQ(none->FBNum(), 0);

    const auto log = Log();
    // The details of one found service follow as separate continuation lines, such as "
    // FirebirdPort: 3061".
    EXPECT_TRUE(Has(log, "Info: TFirebird.ItemsAdd: Найдена служба: FirebirdServerV3vok")) << log.size();
    EXPECT_TRUE(Has(log, " FirebirdPort: 3061"));
    EXPECT_TRUE(Has(log, " ServiceState: Выполняется"));
}

TEST_F(FirebirdListTest, VersionsAreJudgedByTheirFirstThreeParts) {
    const struct {
        const char* version;
        bool archaic;
        int fbNum;
    } cases[] = {
        {"2.5.7.27050", false, 2},
        {"3.0.7.33374", false, 3},
        {"4.0.1.2692", false, 4},
        {"2.5.6.27020", true, 2},
        {"", true, 0},
        {"2.5.9", true, 2}, // three parts: 2.5.0
    };
    // A fresh item for each row, so nothing set by an earlier row carries over.
    for (const auto& c : cases) {
        TFirebirdItem item;
        item.FirebirdVer = c.version;
        EXPECT_EQ(item.IsArchaicFirebird(), c.archaic) << c.version;
        EXPECT_EQ(item.FBNum(), c.fbNum) << c.version;
    }
    // An archaic version is also written to the log with its number.
    EXPECT_TRUE(Has(Log(), "Firebird имеет устарешую версию 2.5.6.27020"));
    TFirebirdItem odd;
    odd.FirebirdVer = "V3.0.1";
    // A version that does not start with a digit throws from both calls, rather than counting as
    // archaic or as 0.
    EXPECT_THROW(odd.IsArchaicFirebird(), text::EConvertError);
    EXPECT_THROW(odd.FBNum(), text::EConvertError);
}

TEST_F(FirebirdListTest, LookUpsTakeTheLastMatchAndOnlyRunningServersByPort) {
    const std::string on3061 = "RemoteServicePort = 3061\n";
    const std::string dflt = "#RemoteServicePort = 3050\n";
    TFirebird list;
    TFirebirdItem* a = Add(list, "A", Server("a/", "3.0.7.33374", &on3061), S::ssRunning);
    TFirebirdItem* b = Add(list, "B", Server("b/", "3.0.7.33374", &on3061), S::ssRunning);
    TFirebirdItem* c = Add(list, "C", Server("c/", "2.5.7.27050", &dflt), S::ssStopped);
    TFirebirdItem* d = Add(list, "D", Server("d/", "4.0.1.2692", &dflt), S::ssRunning);

    // a and b are both version 3, and the later one, b, wins.
    EXPECT_EQ(list.FindByFBNum(3), b);
    EXPECT_EQ(list.FindByFBNum(2), c); // stopped counts
    EXPECT_EQ(list.FindByFBNum(5), nullptr);
    // a and b both run on 3061; again the last match is returned.
    EXPECT_EQ(list.FindByPort("3061"), b);
    EXPECT_EQ(list.FindByPort("3050"), d); // an empty port is 3050 on both sides
    // An empty query is read as 3050, so it finds d, whose conf leaves the port commented out.
    EXPECT_EQ(list.FindByPort(""), d);
    d->ServiceState = S::ssStopped;
    EXPECT_EQ(list.FindByPort("3050"), nullptr); // a stopped server is not on its port
    // No item has 3062, so nothing is returned.
    EXPECT_EQ(list.FindByPort("3062"), nullptr);
    // a exists but never wins a look-up, because b matches the same version and port after it.
    EXPECT_NE(a, nullptr);

    // A server whose version does not begin with a number matches no version.
    TFirebirdItem* odd = Add(list, "E", Server("e/", "V3.0.1"), S::ssRunning);
    // E is added after b and runs, yet FindByFBNum still returns b. E is skipped with a warning
    // instead of throwing as its FBNum would.
    EXPECT_EQ(list.FindByFBNum(3), b);
    // MajorOrNone gives -1 where FBNum would throw.
    EXPECT_EQ(TFirebird::MajorOrNone(*odd), -1);
    EXPECT_TRUE(Has(Log(), "Warning: TFirebird.FindByFBNum: Служба FirebirdServerE: версия Firebird \"V3.0.1\" не "
                           "начинается с номера, служба пропускается"));
}

TEST_F(FirebirdListTest, AFreePortIsTheFirstThatCanBeListenedOn) {
    TFirebird list;
    // Other tests running beside this one take ports of the same range, so
    // the port after the held one may be taken between the look and the
    // search: such a round is tried again with another port.
    int busy = 0;
    std::string found;
    // Rounds end as soon as one finds busy+1, or after 20 rounds.
    for (int i = 0; i < 20 && found != std::to_string(busy + 1); ++i) {
        busy = FreeTcpPort();
        const Listener holder(busy);
        // A round is skipped when the holder could not bind, when busy+1 would exceed 65535, or
        // when busy+1 is already taken by someone else.
        if (holder.bad() || busy >= 65535 || PortListening(busy + 1))
            continue;
        // The search starts at the held port, logs it as taken and returns the next one. For
        // example, busy 40000 gives "40001".
        found = list.FindPortFree(std::to_string(busy));
    }
    // Fails when every round was skipped or lost its race.
    ASSERT_EQ(found, std::to_string(busy + 1));
    const auto log = Log();
    EXPECT_TRUE(Has(log, "Info: TFirebird.FindPortFree: Порт " + std::to_string(busy) + " занят"));
    EXPECT_TRUE(
        Has(log, "Info: TFirebird.FindPortFree: Для подключения найден свободный порт " + std::to_string(busy + 1)));
    // A start port that is not a number throws instead of returning "-1".
    EXPECT_THROW(list.FindPortFree("порт"), text::EConvertError);
}

TEST_F(FirebirdListTest, NoFreePortAmongAHundredGivesMinusOne) {
    TFirebird list;
    std::vector<std::unique_ptr<Listener>> held;
    int base = 0;
    // Up to 30 ranges of 100 consecutive ports are tried until one is held whole. The pid spreads
    // parallel runs apart: attempt 0 with pid%7 == 3 gives 20300..20399.
    for (int attempt = 0; attempt < 30 && held.size() < 100; ++attempt) {
        held.clear();
        base = 20000 + attempt * 1000 + (::getpid() % 7) * 100;
        for (int p = base; p < base + 100; ++p) {
            // Holding stops at the first port that cannot be bound.
            held.push_back(std::make_unique<Listener>(p));
            if (held.back()->bad())
                break;
        }
        // A range with any port taken elsewhere is dropped entirely and the next range is tried.
        if (held.back()->bad())
            held.clear();
    }
    ASSERT_EQ(held.size(), 100u);
    // Every port from base to base+99 is held, so the search finds none and answers "-1".
    EXPECT_EQ(list.FindPortFree(std::to_string(base)), "-1");
    // The last port reported as taken is base+99, so the search covers exactly the hundred ports
    // from the start port.
    EXPECT_TRUE(Has(Log(), "Info: TFirebird.FindPortFree: Порт " + std::to_string(base + 99) + " занят"));
}

TEST_F(FirebirdListTest, CanInstallGivesItsReasons) {
    const std::string embedded = Root() + "opt/Firebird/Firebird_2_x64_Embedded/";
    const struct {
        const char* version;
        bool server2, server3, embeddedThere, admin;
        bool result;
        std::string msg;
    } cases[] = {
        {"", false, false, false, true, false, "Не задана версия для установки Firebird."},
        {"  ", false, false, false, true, false, "Не задана версия для установки Firebird."},
        {"x3", false, false, false, true, false, "Не корректно задана версия для установки Firebird: x3"},
        {"1", false, false, false, true, false, "Установка Firebird выполняется только для версии больше 2"},
        {"4.0", false, true, false, true, true, ""},
        {"3", false, true, false, true, false,
         "Установка не требуется. Для версии Firebird 3 найдена служба: Firebird Server - V3vok"},
        {"2", false, false, false, true, true, "Установка Firebird 2 и службы для запуска сервера Firebird."},
        {"2", true, false, false, true, true, "Установка Embedded версии Firebird 2.5"},
        {"2.5", true, false, true, true, false,
         "Установка не требуется. Для версии Firebird 2 найдена служба: Firebird Server - V2vok и найдена папка " +
             embedded + " с Embedded версий Firebird"},
        {"4", false, false, false, false, false, "\r\nДля установки службы требуются права администратора."},
        {"2", false, false, false, false, false,
         "Установка Firebird 2 и службы для запуска сервера Firebird.\r\nДля установки службы требуются права "
         "администратора."},
    };
    // Both server folders are made once; each row then builds its own list and adds only the
    // services it names.
    const std::string dir2 = Server("opt/Firebird/Firebird_2_x64/bin/", "2.5.9.27139");
    const std::string dir3 = Server("opt/Firebird/Firebird_3_x64/", "3.0.11.33637");
    for (const auto& c : cases) {
        TFirebird list;
        list.IsMsAdmin = c.admin;
        if (c.server2)
            Add(list, "V2vok", dir2, S::ssRunning);
        if (c.server3)
            Add(list, "V3vok", dir3, S::ssRunning);
        // The embedded folder is on disk and would outlive a row, so each row creates or removes
        // it explicitly.
        if (c.embeddedThere)
            fs::create_directories(embedded);
        else
            fs::remove_all(embedded);
        // Without admin rights the rights note is appended after "\r\n" to whatever reason there
        // was, even an empty one (the "4" row).
        EXPECT_EQ(list.CanInstall(c.version), c.result) << '"' << c.version << '"' << c.msg;
        EXPECT_EQ(list.Msg, c.msg) << '"' << c.version << '"';
    }
}

TEST_F(FirebirdListTest, SetPortRewritesTheConfOfAStoppedServer) {
    // CRLF endings and the Cyrillic comment must come back byte for byte after the rewrite.
    const std::string conf = "# Порт ниже\r\nRemoteServicePort = 3061\r\nA = 1\r\n";
    const std::string dir = Server("opt/Firebird/Firebird_3_x64/", "3.0.11.33637", &conf);
    TFirebird list;
    TFirebirdItem* item = Add(list, "V3vok", dir, S::ssStopped);
    ASSERT_EQ(item->FirebirdPort, "3061");
    // Narrow permissions are set so that 824 can show the rewrite keeps them.
    fs::permissions(dir + "firebird.conf", fs::perms::owner_read | fs::perms::owner_write);

    // Surrounding blanks are dropped: " 3062" is stored and written as "3062".
    EXPECT_TRUE(item->SetPort(" 3062"));
    EXPECT_EQ(item->FirebirdPort, "3062");
    EXPECT_EQ(fs::status(dir + "firebird.conf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(dir + "firebird.conf"), "# Порт ниже\r\nRemoteServicePort = 3062\r\nA = 1\r\n");
    EXPECT_TRUE(Has(Log(), "Info: TFirebirdItem.SetPort: Переключение с порта 3061 на порт 3062"));

    const size_t lines = Log().size();
    EXPECT_TRUE(item->SetPort("3062")); // the port it has: nothing happens
    // An unchanged log shows the call stopped before doing anything.
    EXPECT_EQ(Log().size(), lines);

    // Zero and 65536 fall outside 1..65535. A number followed by other text, and a negative value,
    // are rejected the same way.
    for (const char* bad : {"0", "65536", "3063; rm -rf /", "-1"}) {
        EXPECT_FALSE(item->SetPort(bad)) << bad;
        EXPECT_EQ(item->MsgError,
                  std::string("Некорректный номер порта: \"") + bad + "\". Допустимы номера от 1 до 65535.");
    }
    // Rejected values change neither the item nor the file.
    EXPECT_EQ(item->FirebirdPort, "3062");
    EXPECT_EQ(ReadBytes(dir + "firebird.conf"), "# Порт ниже\r\nRemoteServicePort = 3062\r\nA = 1\r\n");

    // An empty port means the default. The item reports 3050, and the line is commented out in the
    // "#RemoteServicePort = 3050" form that the conf at 703 uses.
    EXPECT_TRUE(item->SetPort(""));
    EXPECT_EQ(item->FirebirdPort, "3050");
    EXPECT_EQ(ReadBytes(dir + "firebird.conf"), "# Порт ниже\r\n#RemoteServicePort = 3050\r\nA = 1\r\n");

    // No firebird.conf: nothing is created and the change is reported as not made.
    TFirebirdItem* bare = Add(list, "V4vok", Server("opt/Firebird/Firebird_4_x64/", "4.0.1.2692"), S::ssStopped);
    // Without a conf nothing is written, and the item's port stays empty.
    EXPECT_FALSE(bare->SetPort("3064"));
    EXPECT_EQ(bare->FirebirdPort, "");
    EXPECT_FALSE(fs::exists(Root() + "opt/Firebird/Firebird_4_x64/firebird.conf"));
}

// A service on its way between states refuses a stop ("busy", 1061) or a
// start ("already running", 1056) that a later attempt may get through:
// twelve attempts with their pauses. One the manager does not know (1060)
// no attempt will start or stop: it is tried once.
TEST_F(FirebirdListTest, StopAndStartRetryTwelveTimesWithTheirPausesUnlessRefusedForGood) {
    // Stuck on its way: its supervisor (this test's process) lives on.
    ASSERT_TRUE(T_Service::ServiceInstall("FirebirdServerStuck", "Firebird Server - Stuck", "", "LocalSystem",
                                          "/nowhere/firebird -s Stuck"));
    // This process's pid and start time are written as both supervisor and process, so the Stuck
    // service looks alive and stays pending.
    const platform::ProcessIdentity self = platform::IdentityOf(::getpid());
    const std::string us = std::to_string(self.pid) + " " + std::to_string(self.startTime);
    auto stuck = [&](platform::ServiceState state) {
        fs::create_directories(Root() + "Tovan/services");
        // The state file is named after the upper-cased service name and carries the state number
        // and the current boot id.
        WriteBytes(Root() + "Tovan/services/FIREBIRDSERVERSTUCK.state",
                   "state=" + std::to_string(static_cast<int>(state)) + "\nboot=" + platform::BootId() +
                       "\nsupervisor=" + us + "\nprocess=" + us + "\nexit=0\n");
    };
    // Eleven pauses: two of 100 ms, then nine of 10 s. The exact sequence is compared.
    const std::vector<long> twelve{100, 100, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
    const struct {
        const char* instance;
        bool stop;
        const char* code;
        bool retried;
    } cases[] = {{"Stuck", true, "Code: 1061.", true},
                 {"Stuck", false, "Code: 1056.", true},
                 {"Missing", true, "Code: 1060.", false},
                 {"Missing", false, "Code: 1060.", false}};
    for (const auto& c : cases) {
        const std::string name = "FirebirdServer" + std::string(c.instance);
        SCOPED_TRACE(name + (c.stop ? " stop" : " start"));
        // Only the Stuck service's file is written. The Missing rows ask for a service that was
        // never installed.
        stuck(c.stop ? platform::ServiceState::StopPending : platform::ServiceState::StartPending);
        TFirebirdItem item;
        item.ServiceName = name;
        item.FileName = "/nowhere/firebird -s " + std::string(c.instance);
        item.ServiceState = c.stop ? S::ssRunning : S::ssStopped;
        item.PollSeconds = 0; // each attempt only asks
        std::vector<long> pauses;
        // Pauses are recorded, not slept, so the retries run at once and their lengths can be
        // compared.
        item.Pause = [&](std::chrono::milliseconds ms) { pauses.push_back(static_cast<long>(ms.count())); };

        EXPECT_FALSE(c.stop ? item.ServiceStop() : item.ServiceStart());
        EXPECT_EQ(pauses, c.retried ? twelve : std::vector<long>{});
        // A start refused for good is told in the program's words; the
        // system's code is in the log.
        const bool refusedStart = !c.stop && !c.retried;
        // The system code shows in MsgError except for a start refused for good.
        EXPECT_EQ(item.MsgError.find(c.code) != std::string::npos, !refusedStart) << item.MsgError;
        EXPECT_EQ(item.StartRefused, refusedStart);
        const std::string op = c.stop ? "ServiceStop" : "ServiceStart";
        const std::string what = c.stop ? ": Остановка службы " : ": Запуск службы ";
        const auto log = Log();
        // The first attempt is logged without a number; retried calls log "попытка 1" to "попытка
        // 10" but never 11.
        EXPECT_TRUE(Has(log, "Info: TFirebirdItem." + op + what + name));
        EXPECT_EQ(Has(log, "Info: TFirebirdItem." + op + what + name + " попытка 1"), c.retried);
        EXPECT_EQ(Has(log, "Info: TFirebirdItem." + op + what + name + " попытка 10"), c.retried);
        EXPECT_FALSE(Has(log, "Info: TFirebirdItem." + op + what + name + " попытка 11"));
        EXPECT_TRUE(Has(log, "Error: TFirebirdItem." + op +
                                 (c.stop ? ": Ошибка при остановке службы " : ": Ошибка при запуске службы ") + name +
                                 " процесса /nowhere/firebird -s " + c.instance));
        // ServiceNeedOn is true after a stop fails, and false after a start fails.
        EXPECT_EQ(item.ServiceNeedOn, c.stop);
    }
    TFirebirdItem done;
    done.ServiceState = S::ssStopped;
    EXPECT_TRUE(done.ServiceStop()); // nothing to do, nothing logged
    EXPECT_FALSE(done.ServiceNeedOn);
}

TEST_F(FirebirdListTest, OnlyInstancesOfThisToolMayBeRemoved) {
    const std::string dir = Server("opt/Firebird/Firebird_3_x64/", "3.0.11.33637");
    // The default instance, a name with ";" and a name with a space are each refused.
    for (const char* instance : {"DefaultInstance", "V3vok;rm", "V3 vok"}) {
        const std::string service = std::string("FirebirdServer") + instance;
        ASSERT_TRUE(T_Service::ServiceInstall(service, std::string("Firebird Server - ") + instance, "", "LocalSystem",
                                              "\"" + dir + "firebird\" -s x"));
        TFirebird list;
        TFirebirdItem* item =
            list.ItemsAdd(service, "\"" + dir + "firebird\" -s x", std::string("Firebird Server - ") + instance, "",
                          S::ssStopped, TJclServiceStartType::sstAuto);
        EXPECT_FALSE(item->ServiceUninstall()) << instance;
        EXPECT_TRUE(Has(Log(), "Error: TFirebirdItem.ServiceUninstall: Деинсталляция службы Firebird " + service +
                                   " запрещена. Разрешено деинсталлировать только службы устыновленные из "
                                   "дистрибутива ТОВАН."))
            << instance;
        // After the refusal both the service and its executable are still there.
        EXPECT_EQ(T_Service::ServiceByName(service).Name, service);
        EXPECT_TRUE(fs::exists(dir + "firebird"));
    }
}

TEST_F(FirebirdListTest, TheProductClientIsLocatedOnTheMachineDrive) {
    // The product client of major 3 lives under the machine root's
    // "Tovan/Firebird/firebird_3_client/".
    const std::string client3 = Root() + "Tovan/Firebird/firebird_3_client/libfbclient.so";
    EXPECT_EQ(TFirebirdClient::ClientFile(3), client3);
    // While the file is missing the look-up gives "" and logs an error naming the expected path.
    EXPECT_EQ(TFirebirdClient::FBClientFile("3.0.7.33374"), "");
    EXPECT_TRUE(Has(Log(), "Error: TFirebirdClient.FBClientFile: Ошибка установки клиента Firebird " + client3));

    fs::create_directories(Root() + "Tovan/Firebird/firebird_3_client");
    WriteBytes(client3, "");
    const size_t lines = Log().size();
    // A full version and a bare major map to the same file.
    EXPECT_EQ(TFirebirdClient::FBClientFile("3.0.7.33374"), client3);
    EXPECT_EQ(TFirebirdClient::FBClientFile("3"), client3);
    EXPECT_EQ(Log().size(), lines); // an existing client is found without a word
    // No client, a text value, an unsupported major and a major below 2 all give "".
    for (const char* none : {"", "Не устанавливать", "5.0", "1.5"})
        EXPECT_EQ(TFirebirdClient::FBClientFile(none), "") << none;
    // A non-numeric version gives "" instead of throwing.
    EXPECT_EQ(TFirebirdClient::FBClientFile("x"), "");

    const std::string on3071 = "RemoteServicePort = 3071\n";
    TFirebird list;
    EXPECT_EQ(list.FBClientFile(3), client3);
    // No 4 client file was created, so major 4 gives "".
    EXPECT_EQ(list.FBClientFile(4), "");
    TFirebirdItem* item =
        Add(list, "V3vok", Server("opt/Firebird/Firebird_3_x64/", "3.0.11.33637", &on3071), S::ssRunning);
    // The item finds its client through its own version.
    EXPECT_EQ(item->FBClient(), client3);
    EXPECT_EQ(list.FBClientByPort("3071"), client3);
    item->ServiceState = S::ssStopped;
    // A stopped server is not on its port, and the look-up answers the literal "none", unlike the
    // "" given for a missing client.
    EXPECT_EQ(list.FBClientByPort("3071"), "none");
    // The version is read from the marker beside the executable, with "LI-V" and the newline
    // removed: "LI-V3.0.11.33637\n" gives "3.0.11.33637".
    EXPECT_EQ(TFirebird::FBClientVers(Root() + "opt/Firebird/Firebird_3_x64/firebird"), "3.0.11.33637");
    EXPECT_EQ(TFirebird::FBClientVers(Root() + "missing"), "");
}
