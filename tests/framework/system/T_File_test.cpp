/*
 * Tests T_File's file and folder operations on the real file system, inside a temporary root from
 * SystemFixture. Each check covers the return value and the exact log lines read back through
 * Messages(). Copy, scratch copy, rename and name restore share parameterised suites driven by
 * Verb. A helper process that holds a flock on a file shows how each operation treats a file
 * another program holds. Other tests cover deleting files and folder trees, the folders
 * FolderDelete refuses, text files with line-break and code-page conversion, and size, date and
 * hash queries. The messages are compared verbatim, so any change of wording in T_File breaks
 * these tests.
 */
#include "framework/system/T_File.h"

#include "framework/platform/FileShare.h"
#include "framework/platform/MachineRoot.h"
#include "framework/system/T_FileName.h"
#include "tests/framework/system/FileSizeLimit.h"
#include "tests/framework/system/SystemFixture.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::HelperProcess;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// One transfer operation. op is the function under test and method is the name it logs under.
// noun, done and failed are the word forms used at the start of a refusal, after "Успешно
// выполнено" and after "Ошибка при".
struct Verb {
    const char* name;
    bool (*op)(const std::string&, const std::string&);
    const char* method, *noun, *done, *failed;
};
const Verb kCopy{"Copy", T_File::FileCopy, "FileCopy", "Копирование", "копирование", "копировании"};
// The scratch copy logs under FileCopy with the same words as kCopy, so only its function pointer
// tells the two apart.
const Verb kCopyScratch{"CopyScratch", T_File::FileCopyScratch, "FileCopy", "Копирование", "копирование",
                        "копировании"};
const Verb kRename{"Rename", T_File::FileRename, "FileRename", "Переименование", "переименование",
                   "переименовании"};
const Verb kRestoreName{"RestoreName", T_File::RestoreName, "RestoreName", "Переименование", "переименование",
                        "переименовании"};

void PrintTo(const Verb& v, std::ostream* os) { *os << v.name; }

// lstat reads a link itself rather than its target. The mask keeps the permission, setuid, setgid
// and sticky bits and drops the file type. A failed lstat gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

class TransferRule : public SystemFixture, public testing::WithParamInterface<Verb> {
protected:
    // Every log line of the operation starts with this prefix, for example "T_File.FileRename: ".
    std::string Head() const { return std::string("T_File.") + GetParam().method + ": "; }
};

TEST_P(TransferRule, RefusalsInOrderAndTheOutcome) {
    const Verb& v = GetParam();
    // The space in the source name shows that names are logged as given, without quotes.
    const std::string src = root_ / "a file.fdb", dst = root_ / "b.fdb", taken = root_ / "taken.fdb";
    const std::string missing = root_ / "missing.fdb";
    WriteBytes(src, "data");
    WriteBytes(taken, "keep me");
    const std::string warn = "Warning: " + Head() + v.noun;
    struct Case {
        std::string source, target;
        bool ok;
        std::string line;
    };
    // The cases run in order against the same files, so every case before the last must leave dst
    // absent. An empty source is reported even when the target is empty too. A folder given as
    // source is refused as a missing source file, and an existing target is refused without being
    // touched.
    const Case cases[] = {
        {"", dst, false, warn + " отклонено, так как не задан исходный файл."},
        {"", "", false, warn + " отклонено, так как не задан исходный файл."},
        {src, "", false, warn + " " + src + " отклонено, так как не задан результирующий файл."},
        {missing, dst, false,
         warn + " " + missing + " в " + dst + " отклонено, так как не существует исходный файл " + missing},
        {root_.path(), dst, false, // a folder is not a file
         warn + " " + root_.path() + " в " + dst + " отклонено, так как не существует исходный файл " +
             root_.path()},
        {src, taken, false, warn + " " + src + " в " + taken + " отклонено, так как файл " + taken + " уже существует."},
        {src, dst, true, "Info: " + Head() + "Успешно выполнено " + v.done + " " + src + " в " + dst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each call must add exactly one line; the count taken beforehand separates the new line
        // from lines left by earlier cases.
        const size_t before = Messages().size();
        EXPECT_EQ(v.op(c.source, c.target), c.ok);
        const auto m = Messages();
        ASSERT_EQ(m.size(), before + 1);
        EXPECT_EQ(m.back(), c.line);
    }
    EXPECT_EQ(ReadBytes(taken), "keep me");
    EXPECT_EQ(ReadBytes(dst), "data");
    // Both copy verbs log as FileCopy and keep the source; rename and name restore move it away.
    EXPECT_EQ(fs::exists(src), std::string(v.method) == "FileCopy");
}

// A link at the target name is an existing name: nothing is written through it.
TEST_P(TransferRule, NeverWritesThroughALinkAtTheTarget) {
    const std::string src = root_ / "src", link = root_ / "link", victim = root_ / "victim";
    WriteBytes(src, "data");
    // victim is never created, so the link dangles and fs::exists(link) reports false, yet the
    // operation must still treat the name as taken and refuse.
    fs::create_symlink(victim, link); // dangling
    EXPECT_FALSE(GetParam().op(src, link));
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(src));
}

// Windows refuses to copy or move a database a server holds open; here
// Firebird's flock is that hold. The refusal is the operation's failure, and
// the log names the program that holds the file, as Windows would.
class HeldSource : public TransferRule {};

TEST_P(HeldSource, RefusedWhileAnotherProcessHoldsTheFileLocked) {
    const std::string src = root_ / "base.fdb", dst = root_ / "base_copy.fdb";
    WriteBytes(src, "database");
    {
        // The checks below mean something only once the helper holds the lock, so the test stops
        // if WaitReady fails.
        HelperProcess holder = HelperProcess::Helper("flock", {src});
        ASSERT_TRUE(holder.WaitReady());
        // The expected text names the holder by the canonical path of the helper executable and by
        // its pid.
        const std::string heldBy = "открыт другой программой: " +
                                   fs::canonical(testsupport::TestHelperPath()).string() + " (процесс " +
                                   std::to_string(holder.pid()) + ")";
        EXPECT_FALSE(GetParam().op(src, dst));
        const std::vector<std::string> m = Messages();
        ASSERT_GE(m.size(), 2u);
        // A refused transfer logs two errors, first who holds the file and then the general
        // failure, so the second-to-last line is checked too.
        EXPECT_EQ(m[m.size() - 2], "Error: " + Head() + "Файл " + src + " " + heldBy);
        EXPECT_EQ(m.back(), "Error: " + Head() + "Ошибка при " + GetParam().failed + " " + src + " в " + dst);
        EXPECT_FALSE(fs::exists(dst));
        EXPECT_EQ(ReadBytes(src), "database");
        // Deleting a held file is refused as well, as a warning that reuses the same holder text.
        EXPECT_FALSE(T_File::FileDelete(src));
        EXPECT_EQ(Messages().back(),
                  "Warning: T_File.FileDelete: Удаление " + src + " отклонено, так как файл " + heldBy);
        EXPECT_TRUE(fs::exists(src));
    }
    // Here the holder has gone out of scope and the same call is expected to succeed, which shows
    // the lock alone caused the refusal.
    EXPECT_TRUE(GetParam().op(src, dst));
}

// RestoreName is left out here because it moves a held file instead of refusing; its own test
// below covers that.
INSTANTIATE_TEST_SUITE_P(T_File, HeldSource, testing::Values(kCopy, kCopyScratch, kRename),
                         [](const auto& info) { return std::string(info.param.name); });

// Mode and write time are kept; the owner as far as we may set it.
TEST_P(TransferRule, KeepsModeAndWriteTime) {
    const std::string src = root_ / "src.fdb", dst = root_ / "dst.fdb";
    WriteBytes(src, std::string(200000, 'x'));
    ::chmod(src.c_str(), 0640);
    // Ten days back makes the write time differ from the present, so a target stamped at copy time
    // would fail the equality check.
    testsupport::SetAgeDays(src, 10);
    const auto when = fs::last_write_time(src);
    ASSERT_TRUE(GetParam().op(src, dst));
    EXPECT_EQ(ModeOf(dst), 0640u);
    EXPECT_EQ(fs::last_write_time(dst), when);
    EXPECT_EQ(ReadBytes(dst), std::string(200000, 'x'));
}

INSTANTIATE_TEST_SUITE_P(T_File, TransferRule, testing::Values(kCopy, kCopyScratch, kRename, kRestoreName),
                         [](const auto& info) { return std::string(info.param.name); });

using FileOps = SystemFixture;

// A name goes back whoever holds the file: the holder keeps the same file
// under it. What never happens: an existing name replaced, or a held file
// copied to another file system (a copy of it would be torn).
TEST_F(FileOps, RestoreNamePutsAHeldFileBackButReplacesAndCopiesNothing) {
    // /dev/shm gives a second file system for the cross-device case.
    const testsupport::TempDir shm("/dev/shm");
    const std::string src = root_ / "Склад 1_.fdb", taken = root_ / "taken.fdb";
    const std::string head = "T_File.RestoreName: ";
    struct Case {
        const char* name;
        std::string target;
        bool ok;
        std::string last; // the last line logged; the holder is named before it where the file was tried
        std::string why = ""; // the line before the last, where it says why
    };
    // free is the source name without its trailing underscore; across is that same name on the
    // other file system.
    const std::string free = root_ / "Склад 1.fdb", across = shm.path() + "/Склад 1.fdb";
    // An existing target is refused before the file is examined, so that case logs no holder line.
    // The other two cases examine the file and log the holder as Info before their outcome.
    const Case cases[] = {
        {"free name", free, true, "Info: " + head + "Успешно выполнено переименование " + src + " в " + free},
        {"existing name", taken, false,
         "Warning: " + head + "Переименование " + src + " в " + taken + " отклонено, так как файл " + taken +
             " уже существует."},
        {"another file system", across, false, "Error: " + head + "Ошибка при переименовании " + src + " в " + across,
         "Error: " + head + std::make_error_code(std::errc::cross_device_link).message()},
    };
    // Each pass recreates src and taken and starts a fresh holder. The cleanup removes whichever
    // name the file ended under, so no case depends on another's result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(src, "database");
        WriteBytes(taken, "keep me");
        HelperProcess holder = HelperProcess::Helper("flock", {src});
        ASSERT_TRUE(holder.WaitReady());
        const std::string heldBy = "Info: " + head + "Файл " + src + " открыт другой программой: " +
                                   fs::canonical(testsupport::TestHelperPath()).string() + " (процесс " +
                                   std::to_string(holder.pid()) + ")";

        // In the cross-device case the system's error text is logged just before the failure line,
        // which c.why checks.
        EXPECT_EQ(T_File::RestoreName(src, c.target), c.ok);

        const std::vector<std::string> m = Messages();
        EXPECT_EQ(m.back(), c.last);
        if (!c.why.empty()) {
            EXPECT_EQ(m[m.size() - 2], c.why);
        }
        EXPECT_EQ(Logged(heldBy), c.target != taken);
        EXPECT_EQ(ReadBytes(taken), "keep me");
        if (c.ok) {
            EXPECT_FALSE(fs::exists(src));
            EXPECT_EQ(ReadBytes(c.target), "database");
            EXPECT_TRUE(platform::FileHeldByOther(c.target)); // the same file, still held
            fs::remove(c.target);
        } else {
            EXPECT_EQ(ReadBytes(src), "database");
            EXPECT_TRUE(c.target == taken || !fs::exists(c.target));
            fs::remove(src);
        }
    }
}

TEST_F(FileOps, FailedCopyLeavesNoPartialTarget) {
    const std::string src = root_ / "big.fdb", dst = root_ / "big_copy.fdb", fifo = root_ / "fifo";
    WriteBytes(src, std::string(300000, 'b'));
    // A FIFO as source must make the copy fail without leaving any target behind.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(T_File::FileCopy(fifo, dst));
    EXPECT_FALSE(fs::exists(dst));

    bool ok;
    {
        // The copy of 300000 bytes runs while a FileSizeLimit of 100000 is in force and is
        // expected to fail with no target remaining. The limit's scope ends before the checks.
        const FileSizeLimit limit(100000);
        ok = T_File::FileCopy(src, dst);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_EQ(Messages().back(), "Error: T_File.FileCopy: Ошибка при копировании " + src + " в " + dst);
}


// /dev/shm is another file system: the move copies and removes the source.
TEST_F(FileOps, RenameMovesAcrossFileSystems) {
    const testsupport::TempDir shm("/dev/shm");
    const std::string shmDir = shm.path();
    const std::string src = root_ / "Старая база.fdb", dst = shmDir + "/Новая база.fdb";
    WriteBytes(src, std::string(300000, 'q'));
    ::chmod(src.c_str(), 0600);
    // The move must keep the content and the 0600 mode and log the same success line as a plain
    // rename.
    EXPECT_TRUE(T_File::FileRename(src, dst));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(ReadBytes(dst), std::string(300000, 'q'));
    EXPECT_EQ(ModeOf(dst), 0600u);
    EXPECT_EQ(Messages().back(), "Info: T_File.FileRename: Успешно выполнено переименование " + src + " в " + dst);

    WriteBytes(src, "other");
    EXPECT_FALSE(T_File::FileRename(src, dst)); // never replaces, across file systems too
    EXPECT_EQ(ReadBytes(dst), std::string(300000, 'q'));
}

TEST_F(FileOps, DeleteRemovesFilesAndLinksButNeverFolders) {
    const std::string ro = root_ / "readonly", target = root_ / "target", link = root_ / "link",
                      folder = root_ / "folder";
    WriteBytes(ro, "x");
    ::chmod(ro.c_str(), 0444);
    WriteBytes(target, "x");
    fs::create_symlink(target, link);
    fs::create_directory(folder);

    // A missing file counts as deleted. A read-only file is deleted too, and a link is removed
    // while its target stays.
    EXPECT_TRUE(T_File::FileDelete(root_ / "missing"));
    EXPECT_TRUE(T_File::FileDelete(ro));
    EXPECT_FALSE(fs::exists(ro));
    EXPECT_TRUE(T_File::FileDelete(link));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(T_File::FileDelete(folder)); // not a file: counts as deleted, and stays
    EXPECT_TRUE(fs::exists(folder));
}

TEST_F(FileOps, FolderDeleteRefusesRootsAndTheProgramFolderWithEverythingAboveIt) {
    const std::string machineRoot = root_ / "machine";
    fs::create_directories(machineRoot + "/Tovan");
    // ScopedEnv points the machine-root variable at a folder inside the test root, so machineRoot
    // + "/" counts as a root folder.
    const testsupport::ScopedEnv machine("TOVAN_MACHINE_ROOT", machineRoot);
    // The program folder is passed without its trailing separator. Relative names such as "." and
    // "Temp/.." resolve against it, so they name the program folder as well.
    const std::string program = T_FileName::FolderSlejDel(layout_.programDir);
    const std::string refusedRoot = "Warning: T_File.FolderDelete: Удаление папки %s отклонено, так как это корневая папка.";
    const std::string refusedProgram =
        "Warning: T_File.FolderDelete: Удаление папки %s отклонено, так как в ней находится папка программы.";
    struct Case {
        std::string folder, line;
    };
    // fill puts the folder name into the first %s. The refusal repeats the name exactly as passed,
    // with quotes and ".." kept.
    auto fill = [](std::string pattern, const std::string& name) { return pattern.replace(pattern.find("%s"), 2, name); };
    // "/tmp/.." is refused as a root because it resolves to "/". root_ / "Tovan" is refused
    // because the program folder lies inside it.
    const Case cases[] = {
        {"", "Warning: T_File.FolderDelete: Удаление папки отклонено, так как не задано имя папки."},
        {"\"\"", "Warning: T_File.FolderDelete: Удаление папки отклонено, так как не задано имя папки."},
        {"/", fill(refusedRoot, "/")},
        {"/tmp/..", fill(refusedRoot, "/tmp/..")},
        {machineRoot + "/", fill(refusedRoot, machineRoot + "/")},
        {program, fill(refusedProgram, program)},
        {".", fill(refusedProgram, ".")},
        {"Temp/..", fill(refusedProgram, "Temp/..")},
        {root_ / "Tovan", fill(refusedProgram, root_ / "Tovan")},
        {"\"" + root_.path() + "\"", fill(refusedProgram, "\"" + root_.path() + "\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_FALSE(T_File::FolderDelete(c.folder));
        EXPECT_EQ(Messages().back(), c.line);
    }
    EXPECT_TRUE(fs::exists(machineRoot + "/Tovan"));
    EXPECT_TRUE(fs::exists(layout_.programDir));
}

TEST_F(FileOps, FolderDeleteRemovesTheTreeWithoutFollowingLinks) {
    const std::string outside = root_ / "outside", doomed = root_ / "doomed";
    fs::create_directories(outside);
    WriteBytes(outside + "/precious", "x");
    fs::create_directories(doomed + "/sub/deeper");
    WriteBytes(doomed + "/sub/deeper/f", "x");
    WriteBytes(doomed + "/ro", "x");
    ::chmod((doomed + "/ro").c_str(), 0444);
    // The link inside the tree points outside it; deleting the tree must remove the link without
    // following it into outside.
    fs::create_directory_symlink(outside, doomed + "/sub/link");
    fs::create_directory_symlink(outside, root_ / "link-to-outside");

    EXPECT_TRUE(T_File::FolderDelete(doomed));
    EXPECT_FALSE(fs::exists(doomed));
    // Even with a trailing separator the name denotes the link, and only the link is removed.
    EXPECT_TRUE(T_File::FolderDelete(root_ / "link-to-outside/"));
    EXPECT_FALSE(fs::is_symlink(root_ / "link-to-outside"));
    EXPECT_TRUE(fs::exists(outside + "/precious"));
    // A folder that never existed counts as deleted.
    EXPECT_TRUE(T_File::FolderDelete(root_ / "never-was"));
}

TEST_F(FileOps, FolderCreateAndExists) {
    // An empty name succeeds, and a relative name is created under layout_.programDir, which ends
    // with a separator.
    EXPECT_TRUE(T_File::FolderCreate(""));
    EXPECT_TRUE(T_File::FolderCreate("Sub/Папка"));
    EXPECT_TRUE(fs::is_directory(layout_.programDir + "Sub/Папка"));
    EXPECT_TRUE(T_File::FolderExists("\"Sub/Папка\""));
    WriteBytes(root_ / "plain", "x");
    // A plain file in the path makes creation fail, and a file is not reported as a folder.
    EXPECT_FALSE(T_File::FolderCreate(root_ / "plain/sub"));
    EXPECT_FALSE(T_File::FolderExists(root_ / "plain"));
}

TEST_F(FileOps, WriteTextAndReadText) {
    const std::string file = root_ / "new/folder/t.txt";
    // The quoted name is accepted, its missing folders are created, and the written text ends with
    // CR LF.
    ASSERT_TRUE(T_File::WriteText("abc", "\"" + file + "\""));
    EXPECT_EQ(ReadBytes(file), "abc\r\n");
    ASSERT_TRUE(T_File::WriteText("строка", file)); // replaced, in the system's code page (UTF-8)
    EXPECT_EQ(ReadBytes(file), "строка\r\n");

    WriteBytes(root_ / "two", "first\nsecond");
    // ReadText turns LF and lone CR into CR LF, keeps existing CR LF pairs and empty lines, and
    // adds a final CR LF when the last line lacks one.
    EXPECT_EQ(T_File::ReadText(root_ / "two"), "first\r\nsecond\r\n");
    WriteBytes(root_ / "mixed", "a\r\n\r\nb\rc\r\n");
    EXPECT_EQ(T_File::ReadText(root_ / "mixed"), "a\r\n\r\nb\r\nc\r\n");
    WriteBytes(root_ / "utf16", std::string("\xFF\xFE\x1F\x04\x0D\x00\x0A\x00", 8));
    EXPECT_EQ(T_File::ReadText(root_ / "utf16"), "П\r\n");
    // A missing file reads as empty text, while a folder raises std::system_error.
    EXPECT_EQ(T_File::ReadText(root_ / "missing"), "");
    EXPECT_THROW(T_File::ReadText(root_.path()), std::system_error);

    WriteBytes(root_ / "plain", "x");
    // The target's folder cannot be made because plain is a file; the error names that folder with
    // its trailing separator.
    EXPECT_FALSE(T_File::WriteText("abc", root_ / "plain/sub/t.txt"));
    EXPECT_EQ(Messages().back(), "Error: T_File.WriteText: Ошибка создания папки " + root_ / "plain/sub/");
}

TEST_F(FileOps, HashSizeAndDate) {
    WriteBytes(root_ / "digits", "123456789");
    WriteBytes(root_ / "empty", "");
    // An empty file and a missing file both hash to 0, so the hash cannot tell them apart;
    // FileSize can, giving -1 for a missing file.
    EXPECT_EQ(T_File::FileHash(root_ / "digits"), 0xCBF43926u);
    EXPECT_EQ(T_File::FileHash(root_ / "empty"), 0u);
    EXPECT_EQ(T_File::FileHash(root_ / "missing"), 0u);
    EXPECT_EQ(T_File::FileSize(root_ / "digits"), 9);
    EXPECT_EQ(T_File::FileSize(root_ / "missing"), -1);
    // A missing file has a zero date. The rest sets both access and write time with utimensat to a
    // time built from known fields, then reads it back through FileDTTM.
    EXPECT_EQ(T_File::FileDTTM(root_ / "missing").days, 0);

    const text::DateTime odd = text::EncodeDateTime({2021, 3, 4, 5, 6, 7, 0});
    const timespec t{text::ToTimeT(odd), 0};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "digits").c_str(), times, 0), 0);
    EXPECT_EQ(text::FormatDateTime("dd.mm.yyyy hh:nn:ss", T_File::FileDTTM(root_ / "digits")), "04.03.2021 05:06:06");
}

TEST(FileCodePages, WindowsPagesCarry866BytesInAText) {
    using text::CodePage;
    // "А" is 0x80 in 866; 0x80 read as 1251 is "Ђ".
    EXPECT_EQ(T_File::ConvertWinToDos("А", CodePage::Cp1251, CodePage::Cp866), "Ђ");
    // Converting to 866 and reading the bytes as 1251 must give the same bytes as encoding the
    // text in 866 directly.
    EXPECT_EQ(text::Encode(T_File::ConvertWinToDos("gbak АБВ ёЁ", CodePage::Cp1251, CodePage::Cp866),
                           CodePage::Cp1251),
              text::Encode("gbak АБВ ёЁ", CodePage::Cp866));
    // Latin, every Russian letter in both cases and ё must all survive a round trip through both
    // conversions.
    const std::string all = "Latin abc XYZ АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдежзийклмнопрстуфхцчшщъыьэюя ёЁ";
    EXPECT_EQ(T_File::ConvertDosToWin(T_File::ConvertWinToDos(all, CodePage::Cp1251, CodePage::Cp866),
                                      CodePage::Cp1251, CodePage::Cp866),
              all);
    EXPECT_EQ(T_File::ConvertWinToDos("Ш", CodePage::Cp1251, CodePage::Cp866), "\u0098"); // 0x98 both ways
    // A character with no place in the target page becomes a question mark.
    EXPECT_EQ(T_File::ConvertWinToDos("a€b", CodePage::Cp1251, CodePage::Cp866), "a?b"); // 866 has no euro sign
    // This system's pages are UTF-8 both: the text stays as it is.
    EXPECT_EQ(T_File::ConvertWinToDos(all), all);
    EXPECT_EQ(T_File::ConvertDosToWin(all), all);
}
