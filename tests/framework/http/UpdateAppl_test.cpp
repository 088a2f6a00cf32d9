// The self-update against a loopback update service (HTTPS, the test CA): when
// it updates, what it leaves when it cannot, and its restart command file in
// both forms. The whole update with the restart is the end-to-end test's.
#include "framework/http/T_Http.h"
#include "framework/http/UpdSelf.h"
#include "framework/platform/Spawn.h"
#include "framework/steps/HeadlessMainThread.h"
#include "framework/text/DateTime.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/framework/http/RecordingFrameHost.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TestHttpServer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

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
    std::string Update(IDownloadFrameHost* frame = nullptr, IMainThread* mainThread = nullptr) {
        try {
            return T_Http::UpdateApplVerWithProgress(Base(), Program(), frame, mainThread) ? "True" : "False";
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
