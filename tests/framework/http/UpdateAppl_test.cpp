// The self-update against a loopback update service (HTTPS, the test CA): when
// it updates, what it leaves when it cannot, and its restart command file in
// both forms. The whole update with the restart is the end-to-end test's.
#include "framework/http/T_Http.h"
#include "framework/http/UpdSelf.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/Spawn.h"
#include "framework/platform/UniqueFd.h"
#include "framework/steps/HeadlessMainThread.h"
#include "framework/text/DateTime.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/framework/http/RecordingFrameHost.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestHttpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::HttpScript;
using testsupport::ReadBytes;
using testsupport::TestHttpServer;
using testsupport::WriteBytes;

namespace {

constexpr const char* kName = "updapp";
const std::string kHint = ", для повтора обновления нужно перезапустить программу";

void SetLocalWriteTime(const std::string& path, const text::DateTimeParts& p) {
    const std::time_t t = text::ToTimeT(text::EncodeDateTime(p));
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::time_t WriteTime(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

void SetWriteTime(const std::string& path, std::time_t t) {
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The process's local time zone while it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : tz_(std::in_place, "TZ", zone) { ::tzset(); }
    ~ScopedTimeZone() {
        tz_.reset();
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<testsupport::ScopedEnv> tz_;
};

} // namespace

class UpdateAppl : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        settings_.MapHost(kHost, server_.Port());
        settings_.Apply();
        WriteBytes(Program(), "old build");
        SetLocalWriteTime(Program(), {2024, 3, 10, 12, 0, 0, 0});
        programTime_ = WriteTime(Program());
    }
    std::string Program() const { return layout_.programDir + kName; }
    std::string Temp() const { return Program() + "_tmp"; }
    std::string Base() const { return server_.Url(kHost); }
    // The update's outcome: "False", or the text of its exception.
    std::string Update(IDownloadFrameHost* frame = nullptr, IMainThread* mainThread = nullptr,
                       const std::string& program = {}) {
        try {
            return T_Http::UpdateApplVerWithProgress(Base(), program.empty() ? Program() : program, frame, mainThread)
                       ? "True"
                       : "False";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }
    bool Logged(const std::string& line) const {
        const auto lines = LogTexts();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static constexpr const char* kHost = "update.tovan.test";
    TestHttpServer server_{"127.0.0.1", pki_.Leaf(kHost, {kHost}), {&pki_.Intermediate()}};
    std::time_t programTime_ = 0;
};

TEST_F(UpdateAppl, UpdatesWhenTheTimesDifferAndChecksTheFile) {
    const std::string newBuild = "new build";
    struct Case {
        const char* what;
        HttpScript version;
        std::string hash;
        std::string outcome;
        std::string logLine;
        int fileHits;
    };
    const std::vector<Case> cases = {
        {"equal times", HttpScript().Body("DateTime: 10.03.2024 12:00:00"), "Hash: 1", "False",
         "No need update for updapp", 0},
        {"the server's file a second older", HttpScript().Body("DateTime: 10.03.2024 11:59:59"), "Hash: 1",
         "Файл закачался, но хэш неверный" + kHint,
         "Updating file because 10.03.2024 12:00:00 <> 10.03.2024 11:59:59, 1.15740740740741e-05", 1},
        {"a second newer, the prefixes in any letter case", HttpScript().Body("datetime: 10.03.2024 12:00:01"),
         "HASH: 7", "Файл закачался, но хэш неверный" + kHint,
         "Updating file because 10.03.2024 12:00:00 <> 10.03.2024 12:00:01, -1.15740740740741e-05", 1},
        {"a time that is none", HttpScript().Body("DateTime: 10.03.2024 25:00:00"), "Hash: 1", "False",
         "Не верно задано время файла обновления updapp 10.03.2024 25:00:00", 0},
        {"a time followed by a record of the server's", HttpScript().Body("DateTime: x\r\n01.01.2026 00:00:00:000 [main] y"),
         "Hash: 1", "False", "Не верно задано время файла обновления updapp x\\r\\n01.01.2026 00:00:00:000 [main] y", 0},
        {"no version answer", HttpScript().Status(500), "Hash: 1", "False",
         "Ошибка подключения к серверу для запроса версии или нет файла", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Temp());
        server_.Script("/GetVersion", c.version);
        server_.Script("/GetFileHash", HttpScript().Body(c.hash));
        server_.Script("/ExeFiles/updapp", HttpScript().Body(newBuild));
        const int before = server_.Hits("/ExeFiles/updapp");
        EXPECT_EQ(Update(), c.outcome);
        EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
        EXPECT_EQ(server_.Hits("/ExeFiles/updapp") - before, c.fileHits);
        EXPECT_EQ(ReadBytes(Program()), "old build") << "the program file is untouched";
        EXPECT_EQ(WriteTime(Program()), programTime_);
        if (c.fileHits > 0)
            EXPECT_EQ(ReadBytes(Temp()), newBuild) << "the fetched file stays for a look";
        else
            EXPECT_FALSE(fs::exists(Temp()));
    }
    const auto asked = server_.Requests("/GetVersion").back();
    EXPECT_EQ(asked.target.rfind("/GetVersion?Prog=updapp&rn=", 0), 0u) << asked.target;
    EXPECT_EQ(server_.Requests("/GetFileHash").back().target.rfind("/GetFileHash?File=updapp&rn=", 0), 0u);
}

TEST_F(UpdateAppl, FailuresBeforeTheSwapLeaveTheProgramAsItWas) {
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 01.01.2025 00:00:00"));
    server_.Script("/GetFileHash", HttpScript().Body("Hash: " + testsupport::Crc32Text("new")));

    // The file does not come: four GETs end in a redirect loop.
    settings_->MaxRedirects = 1;
    settings_.Apply();
    server_.Script("/ExeFiles/updapp", HttpScript().RedirectTo("/ExeFiles/updapp"));
    EXPECT_EQ(Update(), "Файл не закачался" + kHint);
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 4 * 2);
    EXPECT_FALSE(fs::exists(Temp()));
    EXPECT_FALSE(Logged("Loading frame free")) << "no window, no frame";

    // The user presses "X" while it comes.
    HeadlessMainThread mainThread;
    RecordingFrameHost frame;
    frame.cancelOnData = true;
    server_.Script("/ExeFiles/updapp", HttpScript().PatternSize(64u << 20).PaceChunk(64u << 10).PaceDelayMs(100));
    EXPECT_EQ(Update(&frame, &mainThread), "Загрузка файла updapp отменена пользователем" + kHint);
    EXPECT_FALSE(fs::exists(Temp()));
    mainThread.Pump();
    EXPECT_EQ(frame.events, (std::vector<std::string>{"create Загрузка updapp", "free"}));
    EXPECT_TRUE(Logged("Loading frame free"));

    // A temporary file in the way that cannot be written: no wait for ever.
    fs::create_directories(Temp() + "/inside");
    EXPECT_EQ(Update(), "Временный файл обновления " + Temp() + " занят или недоступен для записи" + kHint);
    EXPECT_TRUE(fs::is_directory(Temp() + "/inside"));

    EXPECT_EQ(ReadBytes(Program()), "old build");
    EXPECT_EQ(PartFiles(layout_.programDir), std::vector<std::string>{});
}

// Daylight saving in Berlin: 02:30 of 31.03.2024 does not exist, so an
// earlier update gave the file 03:30, the server's time as this clock keeps
// it, not another build. The hour of 27.10.2024 that comes twice reads the
// same in both its forms.
TEST_F(UpdateAppl, ATimeTheLocalClockCannotHoldIsComparedAsItWasWritten) {
    ScopedTimeZone berlin("Europe/Berlin");
    struct Case {
        const char* what;
        const char* serverTime;
        std::time_t fileTime;
        std::string outcome;
        int fileHits;
    };
    const std::vector<Case> cases = {
        {"in the spring gap: written as the hour after", "31.03.2024 02:30:00", 1711848600 /* 01:30 UTC */, "False", 0},
        {"the hour before the gap still differs", "31.03.2024 01:30:00", 1711848600,
         "Файл закачался, но хэш неверный" + kHint, 1},
        {"the first 02:30 of the autumn", "27.10.2024 02:30:00", 1729989000 /* 00:30 UTC */, "False", 0},
        {"the second 02:30 of the autumn", "27.10.2024 02:30:00", 1729992600 /* 01:30 UTC */, "False", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Temp());
        SetWriteTime(Program(), c.fileTime);
        server_.Script("/GetVersion", HttpScript().Body(std::string("DateTime: ") + c.serverTime));
        server_.Script("/GetFileHash", HttpScript().Body("Hash: 1"));
        server_.Script("/ExeFiles/updapp", HttpScript().Body("new build"));
        const int before = server_.Hits("/ExeFiles/updapp");
        EXPECT_EQ(Update(), c.outcome);
        EXPECT_EQ(server_.Hits("/ExeFiles/updapp") - before, c.fileHits);
        EXPECT_EQ(ReadBytes(Program()), "old build");
    }
}

// An answer that is not the file is no file: neither a status other than 200
// or 206 nor an error page (a 200 whose first 20 bytes hold "Error:") is
// taken for a build with a wrong checksum. Nothing is left as "_tmp".
TEST_F(UpdateAppl, AnAnswerThatIsNotTheFileIsNamedAsSuch) {
    const std::string url = Base() + "/ExeFiles/updapp";
    struct Case {
        const char* what;
        HttpScript answer;
        std::string outcome;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"an error page", HttpScript().Body("Error: файл не найден"), "Error: файл не найден" + kHint,
         "Файл " + Temp() + " не загружен, ошибка: Error: файл не найден"},
        {"an error page of two lines", HttpScript().Body("Error: занят\r\n01.01.2026 00:00:00:000 [main] y"),
         "Error: занят\\r\\n01.01.2026 00:00:00:000 [main] y" + kHint,
         "Файл " + Temp() + " не загружен, ошибка: Error: занят\\r\\n01.01.2026 00:00:00:000 [main] y"},
        {"a missing file", HttpScript().Status(404).Body("Not here"),
         "Отсутствует файл на сайте: " + url + " : 404, Not Found" + kHint,
         "Отсутствует файл на сайте: " + url + " : 404, Not Found"},
        {"a server error", HttpScript().Status(500).Body("Hash of nothing"),
         "Не удалось загрузить файл " + url + " : 500, Internal Server Error" + kHint,
         "Не удалось загрузить файл " + url + " : 500, Internal Server Error"},
    };
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 01.01.2025 00:00:00"));
    // No answer matches: an answer taken for a file would be a wrong checksum.
    server_.Script("/GetFileHash", HttpScript().Body("Hash: 1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_.Script("/ExeFiles/updapp", c.answer);
        EXPECT_EQ(Update(), c.outcome);
        EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
        EXPECT_FALSE(Logged("Error hash for loading file updapp"));
        EXPECT_FALSE(fs::exists(Temp()));
        EXPECT_EQ(ReadBytes(Program()), "old build");
    }
}

// One update of a program file at a time: while another holds the update's
// lock this one waits, and then finds the program file current (the other
// has put its build in place); a lock held past the wait skips the update.
// Nothing is fetched either way.
TEST_F(UpdateAppl, AnUpdateUnderWayElsewhereIsWaitedForOrSkipped) {
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 01.01.2025 00:00:00"));
    server_.Script("/GetFileHash", HttpScript().Body("Hash: 1"));
    server_.Script("/ExeFiles/updapp", HttpScript().Body("new build"));
    const std::string lock = Program() + ".updlock";
    std::error_code ec;
    platform::UniqueFd held = platform::OpenExclusive(lock, O_RDWR | O_CREAT, 0644, ec);
    ASSERT_TRUE(held) << ec.message();

    settings_->UpdateLockWaitMs = 600000;
    settings_.Apply();
    auto outcome = std::async(std::launch::async, [this] { return Update(); });
    // Waiting once it holds the lock file open beside the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && testsupport::OpenCount(::getpid(), lock) < 2 &&
           outcome.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    }
    SetLocalWriteTime(Program(), {2025, 1, 1, 0, 0, 0, 0});
    held.reset();
    EXPECT_EQ(outcome.get(), "False");
    EXPECT_TRUE(Logged("No need update for updapp"));
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 0);

    SetLocalWriteTime(Program(), {2024, 3, 10, 12, 0, 0, 0});
    held = platform::OpenExclusive(lock, O_RDWR, 0, ec);
    ASSERT_TRUE(held) << ec.message();
    settings_->UpdateLockWaitMs = 0;
    settings_.Apply();
    EXPECT_EQ(Update(), "False");
    EXPECT_TRUE(Logged("Обновление updapp пропущено: его выполняет другой экземпляр программы"));
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 0);
    EXPECT_FALSE(fs::exists(Temp()));
    EXPECT_EQ(ReadBytes(Program()), "old build");
}

// A FIFO another user left as the lock file is neither waited on nor locked:
// the update is skipped with the reason in the log, and nothing is fetched.
TEST_F(UpdateAppl, ALockFileThatIsNoRegularFileSkipsTheUpdate) {
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 01.01.2025 00:00:00"));
    server_.Script("/GetFileHash", HttpScript().Body("Hash: " + testsupport::Crc32Text("new build")));
    server_.Script("/ExeFiles/updapp", HttpScript().Body("new build"));
    const std::string lock = Program() + ".updlock";
    ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
    const std::string told = "Обновление updapp не выполнено: Файл блокировки обновления " + lock +
                             " не является обычным файлом (именованный канал). Удалите его, чтобы программа могла "
                             "обновляться";
    EXPECT_EQ(Update(), told);
    EXPECT_TRUE(Logged("Error: T_Http.UpdateApplVerWithProgress: " + told));
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 0);
    EXPECT_EQ(ReadBytes(Program()), "old build");
}

// A program folder whose name the restart command cannot carry (a line
// feed) is found before anything is fetched: the program file stays, and no
// "_tmp" is left.
TEST_F(UpdateAppl, ACommandThatCannotBeMadeStopsTheUpdateBeforeTheDownload) {
    const std::string folder = root_ / "odd\nfolder/";
    fs::create_directories(folder);
    startup_.reset();
    startup_ = std::make_unique<FrameworkStartup>(folder + "dbconvertor");
    const std::string program = folder + kName;
    WriteBytes(program, "old build");
    server_.Script("/GetVersion", HttpScript().Body("DateTime: 01.01.2025 00:00:00"));
    server_.Script("/GetFileHash", HttpScript().Body("Hash: " + testsupport::Crc32Text("new build")));
    server_.Script("/ExeFiles/updapp", HttpScript().Body("new build"));
    EXPECT_EQ(Update(nullptr, nullptr, program),
              "Командный файл обновления " + folder +
                  "updself.sh не может быть составлен: Недопустимый символ (CR, LF или NUL) в аргументе команды cd" +
                  kHint);
    EXPECT_EQ(server_.Hits("/ExeFiles/updapp"), 0);
    EXPECT_EQ(ReadBytes(program), "old build");
    EXPECT_FALSE(fs::exists(program + "_tmp"));
    EXPECT_FALSE(fs::exists(program + "_old"));
    EXPECT_FALSE(fs::exists(folder + "updself.sh"));
}

TEST(UpdSelfCommand, CmdFormForTheWindowsBuild) {
    const TUpdSelfFiles f{"C:\\Program Files\\Tovan\\", "app.exe", "C:\\Program Files\\Tovan\\updself.cmd", 4242};
    EXPECT_EQ(UpdSelfCmdText(TUpdSelfKind::Moved, f),
              "@echo off \r\n"
              "cscript //nologo sleep.js 1500 \r\n"
              "timeout 1 \r\n"
              "wmic process where \"ProcessId=4242 and ExecutablePath='C:\\\\Program Files\\\\Tovan\\\\app.exe_old'\" "
              "delete \r\n"
              "del \"app.exe_old\" \r\n"
              "\"app.exe\" \r\n"
              "del updself.cmd ");
    EXPECT_EQ(UpdSelfCmdText(TUpdSelfKind::Copy, f),
              "@echo off \r\n"
              "cscript //nologo sleep.js 10000 \r\n"
              "timeout 15 \r\n"
              "del \"app.exe\" \r\n"
              "copy \"C:\\Program Files\\Tovan\\app.exe_tmp\" \"app.exe\" \r\n"
              "del \"C:\\Program Files\\Tovan\\app.exe_tmp\" \r\n"
              "\"app.exe\" \r\n"
              "del updself.cmd ");
    EXPECT_EQ(SleepJsText(), "@set @x=0 /* \r\n@echo off \r\ncscript //nologo /e:jscript \"%~f0\" 10000 \r\n"
                             "goto:eof */ if(isFinite(WScript.Arguments(0))) WScript.Sleep(WScript.Arguments(0))");
    const TUpdSelfFiles quoted{"C:\\x\\", "a\"pp.exe", "C:\\x\\updself.cmd", 1};
    EXPECT_THROW(UpdSelfCmdText(TUpdSelfKind::Moved, quoted), std::invalid_argument);
}

// The sh form run for real: it ends the updating process only while that
// process runs from "<name>_old", never another one that has its pid.
TEST(UpdSelfCommand, ShFormEndsOnlyTheProcessRunningFromTheOldFile) {
    testsupport::TempDir dir;
    // A folder with the new program (a script that leaves a mark) and the old one.
    auto prepare = [&](const std::string& name) {
        const std::string folder = dir / name + "/";
        fs::create_directories(folder);
        WriteBytes(folder + "app", "#!/bin/sh\necho \"$0\" > '" + folder + "started'\n");
        fs::permissions(folder + "app", fs::perms::owner_all);
        fs::copy_file(testsupport::TestHelperPath(), folder + "app_old");
        return folder;
    };
    auto run = [](const std::string& folder, int pid) {
        const TUpdSelfFiles f{folder, "app", folder + "updself.sh", pid};
        WriteBytes(f.script, UpdSelfScript(TUpdSelfKind::Moved, f, 0).ToSh());
        platform::SpawnRequest request;
        request.argv = {"/bin/sh", f.script};
        std::error_code ec;
        platform::ChildProcess sh = platform::Spawn(request, ec);
        ASSERT_TRUE(sh);
        EXPECT_EQ(sh.Wait(), 0);
        EXPECT_FALSE(fs::exists(f.script)) << "the command file deletes itself";
        EXPECT_FALSE(fs::exists(folder + "app_old"));
        for (int i = 0; i < 200 && !fs::exists(folder + "started"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ReadBytes(folder + "started"), folder + "app\n") << "the new program was started";
    };

    auto bystander = testsupport::HelperProcess::Helper("sleep");
    ASSERT_TRUE(bystander.WaitReady());
    run(prepare("other"), bystander.pid());
    EXPECT_TRUE(bystander.Running()) << "another program's process is left alone";

    const std::string folder = prepare("mine");
    auto updating = testsupport::HelperProcess({folder + "app_old", "sleep"});
    ASSERT_TRUE(updating.WaitReady());
    run(folder, updating.pid());
    EXPECT_EQ(updating.WaitExit(std::chrono::seconds(10)), 128 + 9) << "ended while it ran from app_old";
}

// A new program that does not start (its file lost the execute bits) is
// logged by the command in the update log, in both forms.
TEST(UpdSelfCommand, AProgramThatDoesNotStartIsLogged) {
    testsupport::TempDir dir;
    auto bystander = testsupport::HelperProcess::Helper("sleep");
    ASSERT_TRUE(bystander.WaitReady());
    for (const TUpdSelfKind kind : {TUpdSelfKind::Moved, TUpdSelfKind::Copy}) {
        const bool moved = kind == TUpdSelfKind::Moved;
        SCOPED_TRACE(moved ? "moved" : "copy");
        const std::string folder = dir / (moved ? "moved" : "copy") + "/";
        fs::create_directories(folder);
        const std::string fresh = folder + (moved ? "app" : "app_tmp");
        WriteBytes(fresh, "#!/bin/sh\necho \"$0\" > '" + folder + "started'\n");
        fs::permissions(fresh, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
        if (!moved)
            WriteBytes(folder + "app", "old build");
        const TUpdSelfFiles f{folder, "app", folder + "updself.sh", bystander.pid()};
        WriteBytes(f.script, UpdSelfScript(kind, f, 0).ToSh());
        platform::SpawnRequest request;
        request.argv = {"/bin/sh", f.script};
        std::error_code ec;
        platform::ChildProcess sh = platform::Spawn(request, ec);
        ASSERT_TRUE(sh) << ec.message();
        EXPECT_EQ(sh.Wait(), 0);
        EXPECT_FALSE(fs::exists(f.script));
        EXPECT_FALSE(fs::exists(folder + "started"));
        const std::string log = ReadBytes(folder + "updself.log");
        EXPECT_EQ(log.find(" Обновление: не удалось запустить программу " + folder + "app: код завершения 126\n"), 19u)
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
    EXPECT_TRUE(bystander.Running());
}

// The copy form run for real when its move fails: nothing is started (the old
// build would only update itself again), the update log says why, the new
// file stays for the next try.
class UpdSelfFailedMove : public testing::Test {
protected:
    // A folder with the old program (a script that leaves a mark when run)
    // and the new file.
    std::string Prepare(const std::string& name) {
        const std::string folder = dir_ / name + "/";
        fs::create_directories(folder);
        WriteBytes(folder + "app", "#!/bin/sh\necho \"$0\" > '" + folder + "started'\n");
        fs::permissions(folder + "app", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        WriteBytes(folder + "app_tmp", "new build");
        return folder;
    }
    // Writes the command (the copy form unless told) and runs it, through the
    // prefix (setpriv) when given; the exit statuses it records,
    // "<command> <status>" a line.
    std::string Run(const std::string& folder, std::vector<std::string> prefix = {},
                    const std::function<void(const std::string& script)>& handOver = {},
                    TUpdSelfKind kind = TUpdSelfKind::Copy) {
        const TUpdSelfFiles f{folder, "app", folder + "updself.sh", 1};
        WriteBytes(f.script, UpdSelfScript(kind, f, 0).ToSh());
        if (handOver)
            handOver(f.script);
        const std::string statuses = folder + "../" + fs::path(folder).parent_path().filename().string() + ".st";
        std::error_code ec;
        const platform::UniqueFd out = platform::OpenFd(statuses, O_WRONLY | O_CREAT | O_TRUNC, 0600, ec);
        EXPECT_TRUE(out) << ec.message();
        platform::SpawnRequest request;
        request.argv = std::move(prefix);
        request.argv.insert(request.argv.end(), {"/bin/sh", f.script});
        request.fds = {{out.get(), 3}};
        platform::ChildProcess sh = platform::Spawn(request, ec);
        EXPECT_TRUE(sh) << ec.message();
        EXPECT_EQ(sh.Wait(), 0);
        EXPECT_FALSE(fs::exists(f.script)) << "the command file deletes itself";
        return ReadBytes(statuses);
    }
    // The move-and-start step (the third) ended in its failure branch, which
    // starts nothing.
    void ExpectStoppedAndLogged(const std::string& folder, const std::string& statuses) {
        EXPECT_EQ(statuses, "1 0\n2 0\n3 1\n4 0\n");
        EXPECT_FALSE(fs::exists(folder + "started"));
        const std::string log = ReadBytes(folder + "updself.log");
        const std::string text = " Обновление остановлено: не удалось заменить " + folder + "app файлом " + folder +
                                 "app_tmp, программа не запущена: mv: ";
        // "dd.mm.yyyy hh:nn:ss", the text, mv's reason: one line.
        EXPECT_EQ(log.find(text), 19u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(log.back(), '\n');
    }

    testsupport::TempDir dir_;
};

TEST_F(UpdSelfFailedMove, NothingIsStartedAndTheLogSaysWhy) {
    // The new file is gone: the old build must not start as if updated.
    std::string folder = Prepare("gone");
    fs::remove(folder + "app_tmp");
    ExpectStoppedAndLogged(folder, Run(folder));
    EXPECT_EQ(ReadBytes(folder + "app").rfind("#!/bin/sh", 0), 0u) << "the old build is kept";

    // A folder holds the program's name: the new file is not moved into it.
    folder = Prepare("folder");
    fs::remove(folder + "app");
    fs::create_directories(folder + "app/kept");
    ExpectStoppedAndLogged(folder, Run(folder));
    EXPECT_EQ(ReadBytes(folder + "app_tmp"), "new build");
    EXPECT_FALSE(fs::exists(folder + "app/app_tmp"));
    EXPECT_TRUE(fs::exists(folder + "app/kept"));
}

// The update log's records begin with their date and time: a program folder
// whose name carries line breaks (those a command can carry: CR and LF stop
// the update before) and such a head starts no line there, in the failed
// move's text and mv's reason (which quotes the names) as in the text of a
// program that did not start.
TEST_F(UpdSelfFailedMove, AFolderNameStartsNoLineOfTheUpdateLog) {
    const std::string forged = "13.12.2026 10:00:00 Обновление: forged";
    const std::string name = "x\xC2\x85" + forged + "\xE2\x80\xA8" + forged + "\x0B" + forged + "\x0C\x1B[2K" + forged;
    const std::string shown = "x\\u0085" + forged + "\\u2028" + forged + "\\x0B" + forged + "\\x0C\\x1B[2K" + forged;
    const auto oneLine = [&](const std::string& folder, const std::string& text) {
        const std::string log = ReadBytes(folder + "updself.log");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        for (const char* other : {"\r", "\x0B", "\x0C", "\x1B", "\xC2\x85", "\xE2\x80\xA8"})
            EXPECT_EQ(log.find(other), std::string::npos) << log;
        EXPECT_EQ(log.find(text), 19u) << log;
    };

    std::string folder = Prepare(name + "moved");
    fs::remove(folder + "app_tmp");
    Run(folder);
    EXPECT_FALSE(fs::exists(folder + "started"));
    oneLine(folder, " Обновление остановлено: не удалось заменить " + dir_.path() + "/" + shown + "moved/app файлом ");

    // A mv that quotes no name in its reason (GNU's does; a stand-in here)
    // gives the name raw and breaks lines of its own.
    folder = Prepare("raw");
    const std::string fakeBin = dir_ / "fake-raw-mv";
    fs::create_directories(fakeBin);
    WriteBytes(fakeBin + "/mv", "#!/bin/sh\nprintf 'mv: %s\\n%s\\r\\n' \"$3\" '" + forged + "' >&2\nexit 1\n");
    fs::permissions(fakeBin + "/mv", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    Run(folder, {"/usr/bin/env", "PATH=" + fakeBin + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    oneLine(folder, " Обновление остановлено: не удалось заменить " + folder + "app файлом " + folder +
                        "app_tmp, программа не запущена: mv: " + folder + "app_tmp " + forged + " \n");

    // The moved form starts a new program that cannot run.
    folder = Prepare(name + "started");
    fs::permissions(folder + "app", fs::perms::owner_read | fs::perms::owner_write);
    Run(folder, {}, {}, TUpdSelfKind::Moved);
    oneLine(folder, " Обновление: не удалось запустить программу " + dir_.path() + "/" + shown +
                        "started/app: код завершения 126\n");
}

// A sticky folder (1777) holding another user's program file: the user who
// updates may not replace it. Shown for real as nobody, which needs root.
TEST_F(UpdSelfFailedMove, StickyFolderWithAnotherUsersProgramFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own the program file and to become nobody";
    fs::permissions(dir_.path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string folder = Prepare("sticky");
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown((folder + "app_tmp").c_str(), 65534, 65534), 0);
    const std::string statuses =
        Run(folder, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
            [](const std::string& script) { ASSERT_EQ(::chown(script.c_str(), 65534, 65534), 0); });
    ExpectStoppedAndLogged(folder, statuses);
    EXPECT_EQ(ReadBytes(folder + "app").rfind("#!/bin/sh", 0), 0u);
    EXPECT_EQ(ReadBytes(folder + "app_tmp"), "new build");
}
