#include "framework/system/T_Cmd.h"

#include "tests/framework/system/SystemFixture.h"
#include "tests/support/HelperProcess.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using testsupport::ReadBytes;

namespace {

std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path) && fs::file_size(path) > 0;
}

// Ended (gone, or a zombie waiting for whoever inherited it).
bool Ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    return line.substr(line.rfind(')') + 2, 1) == "Z";
}

bool EndsSoon(int pid) {
    for (int i = 0; i < 500 && !Ended(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Ended(pid);
}

int PidIn(const std::string& file) { return std::stoi(ReadBytes(file)); }

} // namespace

using CmdFile = SystemFixture;

// Each hostile name reaches the program as one argument, unchanged: the script
// creates exactly the files named and runs nothing else.
TEST_F(CmdFile, HostileNamesRoundTrip) {
    const std::string dir = root_ / "out";
    fs::create_directories(dir);
    const std::set<std::string> names = {"a b",       "it's",     "\"q\"",       "$HOME",    "`touch pwned1`",
                                         "$(touch pwned2)", "%PATH%", "Тест файл ё", "; touch pwned3", "*",
                                         "-rf",       "a\\b",     "!bang",       "tab\there", "'; touch pwned4; '"};
    CmdScript script;
    for (const std::string& name : names)
        script.Add(CmdCommand{{"touch", "--", dir + "/" + name}});
    CmdRun run = T_Cmd::RunCmd(script, "", true);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.ExitStatus(), 0);
    EXPECT_EQ(Names(dir), names);
    EXPECT_EQ(run.CommandStatuses(), std::vector<std::optional<int>>(names.size(), 0));
}

TEST_F(CmdFile, DefaultFileIsAnExecutableShScriptInTemp) {
    CmdRun run = T_Cmd::RunCmd(CmdScript().Add(CmdCommand{{"true"}}), "", true);
    ASSERT_TRUE(run);
    const std::string file = layout_.programDir + "Temp/tmp_cmd.sh";
    EXPECT_EQ(T_Cmd::DefaultFile(), file);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string text = ReadBytes(file);
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n"));
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// Variables reach their own command only, and their values never the file.
TEST_F(CmdFile, VariablesGoToTheirCommandOnly) {
    const std::string secret = "pa'ss $x `y` \"z\"";
    CmdScript script;
    script.Add(CmdCommand{{"env"}}.Env("ISC_USER", "SYSDBA").Env("ISC_PASSWORD", secret).Stdout(root_ / "env1"));
    script.Add(CmdCommand{{"env"}}.Stdout(root_ / "env2"));
    const std::string file = root_ / "vars.sh";
    CmdRun run = T_Cmd::RunCmd(script, file, true);
    ASSERT_TRUE(run);
    const std::string env1 = ReadBytes(root_ / "env1"), env2 = ReadBytes(root_ / "env2");
    EXPECT_NE(env1.find("\nISC_PASSWORD=" + secret + "\n"), std::string::npos) << env1;
    EXPECT_NE(env1.find("ISC_USER=SYSDBA\n"), std::string::npos);
    EXPECT_EQ(env2.find("ISC_"), std::string::npos);
    EXPECT_EQ(env1.find("DBC_ENV_"), std::string::npos);
    EXPECT_EQ(env2.find("DBC_ENV_"), std::string::npos);
    const std::string text = ReadBytes(file);
    EXPECT_EQ(text.find("pa'ss"), std::string::npos);
    EXPECT_EQ(text.find("SYSDBA"), std::string::npos);
}

// Every command's status is recorded, both sides of a pipe included.
TEST_F(CmdFile, PipesRedirectionsAndExitStatuses) {
    CmdScript script;
    script.AddPipe({CmdCommand{{"sh", "-c", "echo hi; echo side >&2; exit 3"}}.Stderr(root_ / "err1"),
                    CmdCommand{{"sh", "-c", "cat > \"$0\"; exit 5", root_ / "piped"}}});
    script.Add(CmdCommand{{"no-such-program-dbc"}}.Stderr(root_ / "err2"));
    script.Add(CmdCommand{{"sh", "-c", "exit 0"}});
    CmdRun run = T_Cmd::RunCmd(script, root_ / "pipe.sh", true);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.CommandStatuses(), (std::vector<std::optional<int>>{3, 5, 127, 0}));
    EXPECT_EQ(ReadBytes(root_ / "piped"), "hi\n");
    EXPECT_EQ(ReadBytes(root_ / "err1"), "side\n");
    EXPECT_FALSE(ReadBytes(root_ / "err2").empty());
}

// One file for both streams keeps every line of each, in the order written.
TEST_F(CmdFile, BothStreamsIntoOneFile) {
    const std::string log = root_ / "both.log";
    testsupport::WriteBytes(log, "an older run's text that is longer than the new one\n");
    CmdRun run = T_Cmd::RunCmd(
        CmdScript().Add(CmdCommand{{"sh", "-c", "echo one; echo two >&2; echo three; exit 2"}}.Output(log)),
        root_ / "both.sh", true);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.CommandStatuses(), (std::vector<std::optional<int>>{2}));
    EXPECT_EQ(ReadBytes(log), "one\ntwo\nthree\n");
}

TEST_F(CmdFile, RefusedScriptsAndFilesRunNothing) {
    const std::string target = root_ / "made";
    CmdRun bad = T_Cmd::RunCmd(CmdScript().Add(CmdCommand{{"touch", target + "\ntouch x"}}), root_ / "bad.sh", true);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(fs::exists(root_ / "bad.sh"));
    // The command file's line as it is, its line feed escaped in the log; the
    // reason on a line of its own.
    const auto lines = Messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Error: T_Cmd.RunCmd: Ошибка записи командного файла: " + root_ / "bad.sh" +
                                           ": 'touch' '" + target + "\\ntouch x'");
    EXPECT_EQ(lines.back(), "Error: T_Cmd.RunCmd: Недопустимый символ (CR, LF или NUL) в аргументе команды touch");

    testsupport::WriteBytes(root_ / "plain", "x");
    CmdRun noFolder = T_Cmd::RunCmd(CmdScript().Add(CmdCommand{{"touch", target}}), root_ / "plain/sub/x.sh", true);
    EXPECT_FALSE(noFolder);
    const auto noFolderLines = Messages();
    EXPECT_EQ(noFolderLines.at(noFolderLines.size() - 2), "Error: T_Cmd.RunCmd: Ошибка записи командного файла: " +
                                                              root_ / "plain/sub/x.sh: 'touch' '" + target + "'");
    EXPECT_FALSE(fs::exists(target));
}

// A run not waited for is handed back running; killing it ends every process
// of its group, and so does dropping the handle.
TEST_F(CmdFile, RunNotWaitedForIsAProcessGroupHandle) {
    const std::string p1 = root_ / "p1", p2 = root_ / "p2", p3 = root_ / "p3";
    auto sleeper = [](const std::string& pidFile) {
        return CmdCommand{{"sh", "-c", "echo $$ > \"$0\"; exec sleep 100", pidFile}};
    };
    CmdRun run = T_Cmd::RunCmd(CmdScript().AddPipe({sleeper(p1), sleeper(p2)}), root_ / "bg.sh", false);
    ASSERT_TRUE(run);
    ASSERT_TRUE(WaitForFile(p1) && WaitForFile(p2));
    EXPECT_TRUE(run.Running());
    EXPECT_FALSE(run.ExitStatus());
    run.KillGroup();
    EXPECT_EQ(run.Wait(), 128 + 9);
    EXPECT_TRUE(EndsSoon(PidIn(p1)));
    EXPECT_TRUE(EndsSoon(PidIn(p2)));
    EXPECT_EQ(run.CommandStatuses(), (std::vector<std::optional<int>>{std::nullopt, std::nullopt}));

    {
        CmdRun dropped = T_Cmd::RunCmd(CmdScript().Add(sleeper(p3)), root_ / "bg2.sh", false);
        ASSERT_TRUE(WaitForFile(p3));
    }
    EXPECT_TRUE(EndsSoon(PidIn(p3)));
}

// A command file never outlives the program that started it, whatever ends
// that program: here a SIGKILL, which leaves it no chance to clean up.
TEST_F(CmdFile, TheGroupEndsWithTheProgramThatStartedIt) {
    const std::string pidFile = root_ / "pid";
    testsupport::HelperProcess program = testsupport::HelperProcess::Helper("cmd-run", {pidFile, root_ / "orphan.sh"});
    ASSERT_TRUE(program.WaitReady());
    ASSERT_TRUE(WaitForFile(pidFile));
    const int sleeper = PidIn(pidFile);
    EXPECT_FALSE(Ended(sleeper));
    ::kill(program.pid(), SIGKILL);
    EXPECT_TRUE(EndsSoon(sleeper));
}

// A file that some other starter runs (the self-update's restart) has no
// watch, even when it finds an fd 4 open that is no life line.
TEST_F(CmdFile, AFileStartedOtherwiseHasNoWatch) {
    const std::string done = root_ / "done", file = root_ / "other.sh";
    testsupport::WriteBytes(file, CmdScript().Add(CmdCommand{{"touch", done}}).ToSh());
    std::error_code ec;
    platform::UniqueFd devNull = platform::OpenFd("/dev/null", O_RDONLY, 0, ec);
    ASSERT_TRUE(devNull);
    platform::SpawnRequest request;
    request.argv = {"/bin/sh", file};
    request.fds = {{devNull.get(), 4}};
    platform::ChildProcess shell = platform::Spawn(request, ec);
    ASSERT_TRUE(shell) << ec.message();
    EXPECT_EQ(shell.Wait(), 0);
    EXPECT_TRUE(fs::exists(done));
}

// The file is replaced as a whole: a shell still reading the previous file of
// the same name goes on with that one.
TEST_F(CmdFile, RewritingTheFileDoesNotDisturbARunningScript) {
    const std::string started = root_ / "started", gate = root_ / "gate";
    // The shell reads its file in blocks as it goes: the long second line
    // carries the third beyond the block read before the rewrite.
    CmdScript first;
    first.Add(CmdCommand{{"sh", "-c", "echo x > \"$0\"; while [ ! -e \"$1\" ]; do sleep 0.01; done", started, gate}});
    first.Add(CmdCommand{{"true", std::string(20000, 'p')}});
    first.Add(CmdCommand{{"touch", root_ / "first-done"}});
    CmdRun running = T_Cmd::RunCmd(first, "", false);
    ASSERT_TRUE(running);
    ASSERT_TRUE(WaitForFile(started)); // the shell is inside the file
    CmdScript second;
    second.Add(CmdCommand{{"touch", gate}});
    ASSERT_TRUE(T_Cmd::RunCmd(second, "", true));
    EXPECT_EQ(running.Wait(), 0);
    EXPECT_TRUE(fs::exists(root_ / "first-done"));
    EXPECT_EQ(running.CommandStatuses(), (std::vector<std::optional<int>>{0, 0, 0}));
}

TEST_F(CmdFile, WaitingRunsThePumpBetweenSteps) {
    int pumped = 0;
    CmdRun run = T_Cmd::RunCmd(CmdScript().Add(CmdCommand{{"sleep", "0.2"}}), "", true, [&] { ++pumped; });
    ASSERT_TRUE(run);
    EXPECT_EQ(run.ExitStatus(), 0);
    EXPECT_GT(pumped, 0);
}
