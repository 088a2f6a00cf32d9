/*
 * Builds a throwaway machine under root_ for end-to-end runs of the converter. SetUp copies the
 * converter and svc host into the program folder, starts a kit download server and an installed
 * Firebird 3 service, and sets the fixture path. A database must then be listed in tovan.xml
 * through PlaceDatabase or ListDatabaseAt before Start spawns the converter with an environment
 * pointing at that server and service. The results are read back from the converter's day log,
 * from isql queries against the database and from the data folder. TearDown kills the program,
 * stops what it left running, then releases the rig in reverse order.
 */
#include "tests/e2e/ConversionMachine.h"

#include "converter/servers/FirebirdConf.h"
#include "framework/platform/Processes.h"
#include "framework/platform/ServiceManager.h"
#include "framework/system/T_Service.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/SmallDisk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <thread>

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Every object kind the structure comparison counts, the rows of every table
// and the value of every generator.
constexpr const char* kInventorySql = R"(set heading off;
set term ^;
execute block returns (item varchar(100), val bigint) as
declare variable n varchar(63);
begin
  for select trim(rdb$relation_name) from rdb$relations
      where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1 into :n do
  begin
    item = 'rows ' || n;
    execute statement 'select count(*) from "' || n || '"' into :val;
    suspend;
  end
  for select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0 order by 1 into :n do
  begin
    item = 'generator ' || n;
    execute statement 'select gen_id("' || n || '", 0) from rdb$database' into :val;
    suspend;
  end
  item = 'tables'; select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null into :val; suspend;
  item = 'views'; select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null into :val; suspend;
  item = 'domains'; select count(*) from rdb$fields where coalesce(rdb$system_flag, 0) = 0 and rdb$field_name not starting 'RDB$' into :val; suspend;
  item = 'procedures'; select count(*) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 into :val; suspend;
  item = 'triggers'; select count(*) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 into :val; suspend;
  item = 'indices'; select count(*) from rdb$indices where coalesce(rdb$system_flag, 0) = 0 into :val; suspend;
  item = 'exceptions'; select count(*) from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0 into :val; suspend;
  item = 'functions'; select count(*) from rdb$functions where coalesce(rdb$system_flag, 0) = 0 into :val; suspend;
  item = 'roles'; select count(*) from rdb$roles where coalesce(rdb$system_flag, 0) = 0 into :val; suspend;
end^
set term ;^
)";

} // namespace

void ConversionMachine::SetUp() {
    startup_ = std::make_unique<FrameworkStartup>(root_ / "rig/e2e");
    programDir_ = root_ / "Tovan/Convertor/";
    fs::create_directories(programDir_);
    fs::copy_file(DBC_CONVERTOR, programDir_ + "dbconvertor");
    fs::copy_file(DBC_SVCHOST, programDir_ + "tovan-svchost");
    // The kit download server is handed this folder, so it is created first.
    fs::create_directories(root_ / "rig");
    kits_ = std::make_unique<KitDownloadServer>(root_ / "rig");
    fb3_ = std::make_unique<InstalledFbService>("Firebird_3_x64", "DefaultInstance");
    db_ = root_ / kFixtureRelativePath;
}

// The converter is killed and reaped first so nothing it runs still holds files when the services
// and the rig go away.
void ConversionMachine::TearDown() {
    if (program_) {
        program_.Kill();
        program_.Wait();
    }
    // Whatever the run left running goes before its files.
    std::error_code ec;
    // Each service not in the Stopped state is stopped, except the Firebird 3 service held by
    // fb3_, which is left alone here and released just after.
    for (const platform::ServiceInfo& s : platform::EnumServices_sys(ec))
        if (s.status.state != platform::ServiceState::Stopped && (!fb3_ || s.name != fb3_->serviceName()))
            T_Service::ServiceStop(s.name, 0, false, 30);
    // Released in the reverse order of SetUp.
    fb3_.reset();
    kits_.reset();
    startup_.reset();
}

void ConversionMachine::PlaceDatabase() {
    fs::create_directories(DataDir());
    CopyFixtureDatabase(db_);
    ListDatabaseAt(db_);
}

// Rewrites the whole of tovan.xml on each call, with this base first and marked WasLast, followed
// by every base added through ListAnother. aliasXml goes into the attribute unchanged, so it must
// already be XML text.
void ConversionMachine::ListDatabaseAt(const std::string& file, const std::string& aliasXml) {
    db_ = file;
    aliasXml_ = aliasXml;
    // A line break stands in an attribute only as a character reference.
    std::string fileXml;
    // Only CR and LF are turned into references. For example, "a\nb" becomes "a&#10;b"; every
    // other character, quotes and ampersands included, is copied as is.
    for (const char c : db_)
        fileXml += c == '\r' ? std::string("&#13;") : c == '\n' ? std::string("&#10;") : std::string(1, c);
    WriteBytes(root_ / "Tovan/tovan.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bases>\n"
                                          "  <Base AliasBase=\"" + aliasXml + "\" WasLast=\"1\" Server=\"127.0.0.1/" +
                                              std::to_string(fb3_->port()) + "\" firebird_ver=\"3.0\" FilePath=\"" +
                                              fileXml + "\"/>\n" + otherBases_ + "</Bases>\n");
}

// Appends the entry, file not escaped, then rewrites the file so the current base stays first;
// extra bases appear in call order.
void ConversionMachine::ListAnother(const std::string& aliasXml, const std::string& file, int port) {
    otherBases_ += "  <Base AliasBase=\"" + aliasXml + "\" Server=\"127.0.0.1/" + std::to_string(port) +
                   "\" firebird_ver=\"3.0\" FilePath=\"" + file + "\"/>\n";
    ListDatabaseAt(db_, aliasXml_);
}

// Sizes a tmpfs at five times the fixture, in KiB and truncated, and mounts it over the data
// folder. A 2,097,152-byte fixture gives 5 * 2097152 / 1024 = 10240, so "size=10240k". The probe
// copy is made in rig and removed before the mount.
void ConversionMachine::SmallDataFileSystem() {
    const std::string probe = Root() + "rig/size.fdb";
    CopyFixtureDatabase(probe);
    const std::string size = "size=" + std::to_string(5 * fs::file_size(probe) / 1024) + "k";
    fs::remove(probe);
    fs::create_directories(DataDir());
    ASSERT_EQ(::mount("tmpfs", DataDir().c_str(), "tmpfs", 0, size.c_str()), 0) << std::strerror(errno);
}

// Waits for gfix_v.log to show in the data folder while the converter runs, then fills the folder
// using 512 << 10 = 524288.
void ConversionMachine::FillDataFileSystemOnceCopied() {
    ASSERT_TRUE(WaitWhileRunning([&] { return fs::exists(DataDir() + "gfix_v.log"); }));
    FillUpTo(DataDir() + "filler", 512 << 10);
}

std::string ConversionMachine::DataDir() const { return fs::path(db_).parent_path().string() + "/"; }

// With db_ "/d/base.fdb" and suffix "_old", this gives "/d/base_old.fdb".
std::string ConversionMachine::Sibling(const std::string& suffix) const {
    const fs::path p(db_);
    return DataDir() + p.stem().string() + suffix + p.extension().string();
}

// Names only, sorted, so comparisons do not depend on directory order.
std::vector<std::string> ConversionMachine::DataFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(DataDir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// argv is the program, then "/RUN" when unattended, then args in the order given.
void ConversionMachine::Start(const std::vector<std::string>& args, bool unattended) {
    platform::SpawnRequest request;
    request.argv = {programDir_ + "dbconvertor"};
    if (unattended)
        request.argv.push_back("/RUN");
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    // ISC_PASSWORD carries password_ as it is now, so ChangePassword must come before Start to
    // take effect for this run.
    request.env = {"TOVAN_MACHINE_ROOT=" + root_.path(),
                   "ISC_PASSWORD=" + password_,
                   "DISPLAY=",
                   "TOVAN_DOWNLOAD_HOST=" + kits_->Host(),
                   "TOVAN_DOWNLOAD_CA=" + kits_->CaFile(),
                   "TOVAN_DOWNLOAD_ADDRESS=127.0.0.1"};
    std::error_code ec;
    program_ = platform::Spawn(request, ec);
    ASSERT_TRUE(program_) << ec.message();
}

// Gives nullopt on timeout and leaves the process running; TearDown kills it.
std::optional<int> ConversionMachine::Finish(std::chrono::seconds timeout) {
    if (!program_.WaitFor(timeout))
        return std::nullopt;
    return program_.ExitStatus();
}

std::optional<int> ConversionMachine::Run(const std::vector<std::string>& args) {
    Start(args);
    return Finish();
}

std::vector<std::string> ConversionMachine::Messages() const {
    return ReadLogMessages(DayLogFile(programDir_));
}

std::string ConversionMachine::LogText() const {
    std::string all;
    for (const std::string& m : Messages())
        all += m + "\r\n";
    return all;
}

bool ConversionMachine::Logged(const std::string& message) const {
    const auto m = Messages();
    return std::find(m.begin(), m.end(), message) != m.end();
}

// Keeps messages whose text after the head is one digit from 1 to 9 and a dot, with that head cut
// off. "Info: TDBConvertor.DoDBConvert: 3. Backup" yields "3. Backup", while a "10." line is
// dropped because its second character is not a dot.
std::vector<std::string> ConversionMachine::StepLines() const {
    const std::string head = "Info: TDBConvertor.DoDBConvert: ";
    std::vector<std::string> steps;
    for (const std::string& m : Messages())
        if (m.starts_with(head) && m.size() > head.size() + 1 && m[head.size()] >= '1' && m[head.size()] <= '9' &&
            m[head.size() + 1] == '.')
            steps.push_back(m.substr(head.size()));
    return steps;
}

// Gives the text from the first line of 86 stars through the end of the last one. It is empty when
// there is no such line or only one.
std::string ConversionMachine::Summary() const {
    const std::string log = LogText();
    const std::string stars(86, '*');
    const size_t from = log.find(stars);
    const size_t to = log.rfind(stars);
    return from == std::string::npos || to == from ? std::string() : log.substr(from, to + stars.size() - from);
}

std::string ConversionMachine::Isql(const std::string& script, const std::string& file, int port) const {
    return KitIsql(fb3_->programDir(), script, ServerAddress(port, file), password_);
}

// Doubles each single quote for the SQL literal, so it's becomes it''s. The statement runs under
// the old password_, which is replaced only after it.
void ConversionMachine::ChangePassword(const std::string& password) {
    std::string literal;
    for (char c : password)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    Isql("alter user SYSDBA password '" + literal + "';\ncommit;\n", Db(), SourcePort());
    password_ = password;
}

std::string ConversionMachine::Inventory(const std::string& file, int port) const {
    return Isql(kInventorySql, file, port);
}

std::string ConversionMachine::ProductProgram(const std::string& name) {
    const std::string path = root_ / ("Tovan/" + name);
    fs::copy_file(TestHelperPath(), path);
    return path;
}

std::vector<std::string> ConversionMachine::AttachArgs() const {
    return {"attach", "127.0.0.1", std::to_string(fb3_->port()), db_,
            FbKitsDir() + "/firebird_3_client/libfbclient.so"};
}

// Polls every millisecond for up to two minutes. The condition is checked before the process
// state, so a condition met just as the converter exits still counts.
bool ConversionMachine::WaitWhileRunning(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        if (!program_.Running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// text must begin a message that comes after the first message starting with after. The marking
// message cannot match itself because seen is updated after the check. An empty after accepts any
// message.
bool ConversionMachine::LoggedStart(const std::string& text, const std::string& after) const {
    bool seen = after.empty();
    for (const std::string& m : Messages()) {
        if (seen && m.starts_with(text))
            return true;
        seen = seen || m.starts_with(after);
    }
    return false;
}

// /proc cmdline separates arguments with NUL bytes, so "\0-b\0" matches -b only as a whole
// argument after the first. With several matches, the last process listed wins.
ConversionMachine::GbakPair ConversionMachine::FindGbaks() {
    GbakPair pair;
    for (const platform::ProcessEntry& p : platform::ListProcesses()) {
        if (!platform::SameExeName(p.exe, "gbak"))
            continue;
        const std::string args = ReadBytes("/proc/" + std::to_string(p.pid) + "/cmdline");
        if (args.find(std::string("\0-b\0", 4)) != std::string::npos)
            pair.backup = p.pid;
        else if (args.find(std::string("\0-c\0", 4)) != std::string::npos)
            pair.restore = p.pid;
    }
    return pair;
}

// Quotes the keeper path and each attach argument into one command line, installs it as a service
// and starts it. It then polls the monitoring tables up to 200 times, 50 ms apart, about ten
// seconds in all, until a '1' shows in the count. It returns without failing when that never
// happens.
void ConversionMachine::AttachKeeperService() {
    const std::string keeper = ProductProgram("TovanKeeper.exe");
    std::string command = "\"" + keeper + "\"";
    for (const std::string& a : AttachArgs())
        command += " \"" + a + "\"";
    ASSERT_TRUE(T_Service::ServiceInstall(kKeeperService, "Tovan Keeper", "", "LocalSystem", command));
    ASSERT_EQ(T_Service::ServiceStart(kKeeperService, 20).State, TJclServiceState::ssRunning);
    const std::string attachedSql = "set heading off;\nselect count(*) from mon$attachments where "
                                    "mon$remote_process containing 'TovanKeeper';\n";
    for (int i = 0; i < 200 && Isql(attachedSql, Db(), SourcePort()).find('1') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TServiceRec ConversionMachine::Service(const std::string& name) {
    return T_Service::ServiceByName(name);
}

// Reads the port from the kit's own firebird.conf.
std::string ConversionMachine::ConfPort(const std::string& kitDir) {
    return fbconf::ReadPort(ReadBytes(kitDir + "/firebird.conf"));
}
