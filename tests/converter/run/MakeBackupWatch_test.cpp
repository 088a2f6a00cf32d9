// The watch of the gbak pair and the judging of its end, with a fake gbak:
// what real gbak does not do on demand here (stay alone after the other one
// failed, stand still for good, die without a word) is played by a script
// whose interpreter is a copy of the shell named "gbak", so that it counts
// as a gbak process. A foreign "gbak" outside the command file must neither
// be waited for nor killed. The fake kit's firebird.conf names a port that
// nobody listens on, as the restore finds it when it goes on with its own
// engine.
#include "tests/converter/run/BackupFixture.h"
#include "tests/converter/run/RunFiles.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HelperProcess.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::HelperProcess;
using testsupport::ReadBytes;

namespace {

class FakeGbakTest : public BackupTest {
protected:
    void SetUp() override {
        BackupTest::SetUp();
        fs::create_directories(Interpreter().substr(0, Interpreter().rfind('/')));
        fs::copy_file("/bin/dash", Interpreter());
        ::setenv("ISC_PASSWORD", kPassword, 1);
    }
    void TearDown() override {
        ::unsetenv("ISC_PASSWORD");
        BackupTest::TearDown();
    }

    static constexpr const char* kPassword = "Fake-Secret-71";

    std::string Interpreter() const { return Root() + "fake/bin/gbak"; }
    std::string ProgramDir() const { return Root() + "fake/kit/"; }

    // The kit's gbak: `backup` runs for "-b", `restore` otherwise, with $log
    // the backup's -y log and $last the last argument (the new database for a
    // restore). What the restore says goes to the program, which writes its log.
    TDBConvertor& PrepareFake(const std::string& backup, const std::string& restore) {
        fs::create_directories(ProgramDir());
        testsupport::WriteBytes(ProgramDir() + "gbak", "#!" + Interpreter() + "\n" +
                                                           "log=; prev=; last=\n"
                                                           "for a; do [ \"$prev\" = -y ] && log=$a; prev=$a; last=$a; "
                                                           "done\n"
                                                           "case \" $* \" in *\" -b \"*)\n" +
                                                           backup + "\n;;\n*)\n" + restore + "\n;;\nesac\n");
        fs::permissions(ProgramDir() + "gbak", fs::perms::owner_all);
        testsupport::WriteBytes(ProgramDir() + "firebird.conf",
                                "RemoteServicePort = " + std::to_string(testsupport::FreeTcpPort()) + "\n");
        testsupport::WriteBytes(Copy(), "the copy");
        return Prepare(ProgramDir());
    }

    // A process named gbak that belongs to nobody's command file.
    HelperProcess ForeignGbak() { return HelperProcess({Interpreter(), "-c", "echo ready; while :; do sleep 1; done"}); }

    static constexpr const char* kForever = "while :; do sleep 0.05; done";
};

TEST_F(FakeGbakTest, ALoneGbakAfterAnErrorIsKilledWithItsCommandFileOnly) {
    HelperProcess foreign = ForeignGbak();
    ASSERT_TRUE(foreign.WaitReady());
    TDBConvertor& c = PrepareFake("echo 'gbak: ERROR:fake backup failure' > \"$log\"; exit 1",
                                  std::string("echo 'gbak:restoring' >&2; ") + kForever);
    // The lone check is made once, at the first poll that finds one gbak:
    // by then both must have started. The stall limit only keeps a missed
    // check from running on.
    c.BackupPollInterval = std::chrono::milliseconds(300);
    c.BackupStallLimit = std::chrono::seconds(20);
    EXPECT_FALSE(c.MakeBackup());
    EXPECT_TRUE(Logged("Error: TDBConvertor.MakeBackup: Принудительно завершаена экзепляр программы gbak.exe, "
                       "который остался работать один."));
    // The pair's failure once, with its causes; the step's text keeps them all.
    const std::string failed = "Ошибка создания файла базы данных " + Fresh() + "\r\n" + BackupLog() +
                               "\r\ngbak: ERROR:fake backup failure";
    EXPECT_TRUE(LoggedText("Error: TDBConvertor.MakeBackup: " + failed));
    EXPECT_EQ(LoggedStarting("Error: TDBConvertor.MakeBackup: Ошибка создания файла базы данных").size(), 1u);
    EXPECT_TRUE(c.cMsg.starts_with("Принудительно завершаена экзепляр программы gbak.exe, который остался работать "
                                   "один.\r\n" + failed + "\r\n"))
        << c.cMsg;
    EXPECT_TRUE(c.cMsg.ends_with("\r\nОшибка выполнения командного файла  Не создан файл базы данных " + Fresh()))
        << c.cMsg;
    EXPECT_TRUE(foreign.Running());
    EXPECT_TRUE(Logged("Info: TDBConvertor.MakeBackup: Finish"));
}

TEST_F(FakeGbakTest, LogsStandingStillEndThePairAfterTheLimit) {
    HelperProcess foreign = ForeignGbak();
    ASSERT_TRUE(foreign.WaitReady());
    TDBConvertor& c = PrepareFake(kForever, kForever);
    c.BackupStallLimit = std::chrono::milliseconds(300);
    EXPECT_FALSE(c.MakeBackup());
    EXPECT_EQ(c.cMsg, "Принудительно завершаена работа программ gbak.exe, так как время отсутствия записи в файлы "
                      "логов 00:00:00 превысило 0 мин.");
    EXPECT_TRUE(Logged("Info: TDBConvertor.MakeBackup: Backup: 0 / -1  Restory: 0 / 0"));
    EXPECT_FALSE(Logged("Info: TDBConvertor.MakeBackup: Finish"));
    EXPECT_TRUE(foreign.Running());
}

// A restore that has said only what its switches make it say at its start
// (its connection unanswered) is ended once the answer limit has passed; one
// that has begun is waited for even when it is silent longer than that. The
// stall limit only keeps a missed end from running on.
struct AnswerCase {
    const char* name;
    const char* restore;
    bool ended;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class RestoreAnswer : public FakeGbakTest, public testing::WithParamInterface<AnswerCase> {};

constexpr const char* kRestoreStart = "echo 'gbak:gbak version LI-V3.0.11.33637 Firebird 3.0' >&2; "
                                      "echo 'gbak: time     ' >&2; ";

TEST_P(RestoreAnswer, ARestoreThatHasNotBegunIsEndedAfterTheAnswerLimit) {
    TDBConvertor& c = PrepareFake("echo 'gbak:readied database for backup' > \"$log\"; cat /dev/null; exit 0",
                                  std::string(kRestoreStart) + GetParam().restore);
    c.RestoreAnswerLimit = std::chrono::seconds(1);
    c.BackupStallLimit = std::chrono::seconds(30);
    if (GetParam().ended) {
        EXPECT_FALSE(c.MakeBackup());
        EXPECT_EQ(c.cMsg, "Принудительно завершена работа программ gbak.exe, так как восстановление БД " + Fresh() +
                              " не началось за 0 мин.");
        EXPECT_TRUE(Logged("Error: TDBConvertor.MakeBackup: " + c.cMsg));
        EXPECT_FALSE(Logged("Info: TDBConvertor.MakeBackup: Finish"));
    } else {
        EXPECT_TRUE(c.MakeBackup()) << c.cMsg;
        EXPECT_EQ(c.cMsg, "Создан файл бэкапа " + Fresh());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreAnswer,
    testing::Values(AnswerCase{"NoAnswer", "while :; do sleep 0.05; done", true},
                    AnswerCase{"BegunThenSilent",
                               "echo 'gbak:    0.064 transportable backup -- data in XDR format' >&2; sleep 3; "
                               "cat > /dev/null; echo db > \"$last\"",
                               false}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// No "gbak: ERROR:" anywhere and a new file on disk, but the restore was
// killed: a partial database must not count as made.
TEST_F(FakeGbakTest, ARestoreKilledWithoutAWordFailsByItsExitStatus) {
    TDBConvertor& c = PrepareFake("echo 'gbak:closing file' > \"$log\"; exit 0",
                                  "echo 'gbak:restoring' >&2; echo partial > \"$last\"; kill -9 $$");
    EXPECT_FALSE(c.MakeBackup());
    EXPECT_TRUE(fs::exists(Fresh()));
    EXPECT_TRUE(LoggedText("Error: TDBConvertor.MakeBackup: Ошибка создания файла базы данных " + Fresh() +
                           "\r\nПрограмма " + ProgramDir() + "gbak завершилась с кодом 137"));
    EXPECT_EQ(LoggedStarting("Error: TDBConvertor.MakeBackup: ").size(), 1u);
    EXPECT_NE(c.cMsg.find("завершилась с кодом 137"), std::string::npos) << c.cMsg;
}

// The credentials reach both programs through their environment and never
// the command file or the log.
TEST_F(FakeGbakTest, BothProgramsGetTheCredentialsFromTheirEnvironmentOnly) {
    TDBConvertor& c = PrepareFake("echo \"$ISC_USER:$ISC_PASSWORD\" > \"$log\"; exit 0",
                                  "cat > /dev/null; echo \"$ISC_USER:$ISC_PASSWORD\" >&2; echo db > \"$last\"");
    EXPECT_TRUE(c.MakeBackup()) << c.cMsg;
    EXPECT_EQ(c.cMsg, "Создан файл бэкапа " + Fresh());
    EXPECT_EQ(ReadBytes(BackupLog()), std::string("SYSDBA:") + kPassword + "\n");
    EXPECT_EQ(ReadBytes(RestoreLog()), std::string("SYSDBA:") + kPassword + "\n");
    EXPECT_EQ(convtest::FilesHolding(layout_.programDir, kPassword), std::vector<std::string>());
    EXPECT_TRUE(Logged("Info: TDBConvertor.MakeBackup: Finish"));
}

TEST_F(FakeGbakTest, AMissingGbakStopsBeforeAnythingRuns) {
    TDBConvertor& c = Prepare(Root() + "nowhere/");
    testsupport::WriteBytes(Fresh(), "an older new database");
    EXPECT_FALSE(c.MakeBackup());
    EXPECT_EQ(c.cMsg, "Не найден файл " + Root() + "nowhere/gbak");
    EXPECT_TRUE(fs::exists(Fresh())); // nothing was deleted either
}

TEST_F(FakeGbakTest, ALowerTargetIsRefused) {
    TDBConvertor& c = PrepareFake("exit 0", "exit 0");
    c.FBNumNew = 2;
    EXPECT_FALSE(c.MakeBackup());
    EXPECT_EQ(c.cMsg, "Конвертирование с понижением версии запрещено. Версия \"Исходной\" БД=3, версия резервной "
                      "копии=2");
    EXPECT_FALSE(fs::exists(BackupLog()));
}

} // namespace
