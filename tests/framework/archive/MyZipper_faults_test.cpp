// Unpacks with something done between the checks and the writing (the shim
// runs it when the unpack makes its staging folder, after the checks found
// the archive sound and the room enough, before the first entry is written),
// and an unpack killed while it moves its entries in.
#include "framework/archive/MyZipper.h"

#include "tests/framework/archive/UnpackedFiles.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/faultshim/FaultShim.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FileEntry;
using testsupport::ReadBytes;
using testsupport::SymlinkEntry;

namespace {

// Unpacks the tar archive into the folder; the failure's text, empty on success.
std::string TarExtractError(const std::string& archive, const std::string& folder) {
    TZipper z;
    z.SetFilename(archive);
    z.SetIsJclCompression(true);
    try {
        z.Extract(folder);
    } catch (const TZipperError& e) {
        return e.what();
    }
    return {};
}

} // namespace

using ZipperFaults = LogFixture;

// The disk fills up while the entries are written. The library reports the
// failed write only as a warning, and would leave the file at its full size,
// zeros at its end, and the unpack a success.
TEST_F(ZipperFaults, ADiskThatFillsUpWhileUnpackingFailsTheWholeUnpack) {
    const std::string noise = Noise(1 << 20);
    const std::string archive = root_ / "kit.tar";
    testsupport::WriteArchive(archive,
                              {FileEntry("kit/first.txt", "first"), FileEntry("kit/big.bin", noise),
                               FileEntry("kit/last.txt", "last")},
                              "tar");
    const std::string target = root_ / "target";
    fs::create_directories(target);
    testsupport::SmallDisk disk(target, 16 << 20);
    testsupport::WriteBytes(target + "/keep.txt", "keep");
    const auto unpack = [&] { return TarExtractError(archive, target); };
    {
        const testsupport::FaultShim fill(testsupport::Fault::BeforeMkdtemp, target,
                                          [&] { disk.FillUpTo(256 << 10); });
        EXPECT_EQ(unpack(), "Error while extracting of file kit/big.bin with archive " + archive +
                                " = нет места на диске");
        EXPECT_GT(fill.Hits(), 0) << "the disk was never filled";
    }
    EXPECT_EQ(FilesUnder(target), (std::vector<std::string>{".filler", "keep.txt"}));

    // With room again the same archive goes in whole.
    fs::remove(target + "/.filler");
    EXPECT_EQ(unpack(), "");
    EXPECT_EQ(ReadBytes(target + "/kit/big.bin"), noise);
    EXPECT_EQ(ReadBytes(target + "/kit/last.txt"), "last");
}

// An archive whose name is given to another file after its checks: what is
// written is the archive the checks passed.
TEST_F(ZipperFaults, AnArchiveSwappedAfterItsChecksIsNotWritten) {
    const std::string archive = root_ / "kit.tar";
    const std::string target = root_ / "target";
    testsupport::WriteArchive(archive, {FileEntry("ok.txt", "checked")}, "tar");
    testsupport::WriteArchive(root_ / "evil.tar", {FileEntry("ok.txt", "swapped"), SymlinkEntry("out", "/")}, "tar");
    fs::create_directories(target);
    TZipper z;
    z.SetFilename(archive);
    z.SetIsJclCompression(true);
    {
        const testsupport::FaultShim swap(testsupport::Fault::BeforeMkdtemp, target,
                                          [&] { fs::rename(root_ / "evil.tar", archive); });
        z.Extract(target);
        EXPECT_GT(swap.Hits(), 0) << "the swap never ran";
    }
    EXPECT_EQ(ReadBytes(target + "/ok.txt"), "checked");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target + "/out")));
}

// An unpack killed while moving its entries in (a child killed at one of
// the renames): its entries were all on disk, so the next unpack into the
// folder finishes that move-in before anything else, even when it refuses its
// own archive. No name is left with its old file beside another's new one,
// and nothing of the killed unpack stays behind.
TEST_F(ZipperFaults, AnUnpackKilledWhileMovingInIsFinishedByTheNext) {
    const struct {
        const char* what;
        const char* killedAt; // the rename's source, below the target
    } cases[] = {
        {"at its first move in", "/.unpack-"},
        {"setting the second file aside, the first one moved in", "/b.conf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = root_ / "target";
        fs::remove_all(target);
        fs::create_directories(target);
        testsupport::WriteBytes(target + "/a.conf", "old a");
        testsupport::WriteBytes(target + "/b.conf", "old b");
        const std::string archive = root_ / "kit.tar";
        testsupport::WriteArchive(archive, {FileEntry("a.conf", "new a"), FileEntry("b.conf", "new b")}, "tar");
        const auto unpack = [&](const std::string& file) { return TarExtractError(file, target); };

        const pid_t child = ::fork();
        if (child == 0) {
            const testsupport::FaultShim kill(testsupport::Fault::KilledAtRename, target + c.killedAt);
            unpack(archive);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the unpack was not killed at its rename";
        ASSERT_FALSE(fs::exists(target + "/a.conf") && ReadBytes(target + "/a.conf") == "old a" &&
                     fs::exists(target + "/b.conf") && ReadBytes(target + "/b.conf") == "old b")
            << "the kill came before the move-in";

        const std::string evil = root_ / "evil.tar";
        testsupport::WriteArchive(evil, {FileEntry("../out.conf", "x")}, "tar");
        EXPECT_NE(unpack(evil), "");
        EXPECT_EQ(FilesUnder(target), (std::vector<std::string>{"a.conf", "b.conf"}));
        EXPECT_EQ(ReadBytes(target + "/a.conf"), "new a");
        EXPECT_EQ(ReadBytes(target + "/b.conf"), "new b");

        EXPECT_EQ(unpack(archive), "");
        EXPECT_EQ(FilesUnder(target), (std::vector<std::string>{"a.conf", "b.conf"}));
        EXPECT_EQ(ReadBytes(target + "/a.conf"), "new a");
        EXPECT_EQ(ReadBytes(target + "/b.conf"), "new b");
    }
}

// The completion of a killed unpack fails in its turn (a disk out of room
// for the folder it sets the next old file aside in, a flush that fails):
// it is not undone, for the names moved in before the kill have their old
// files nowhere but set aside. Everything stays for the next attempt, no
// other unpack goes into the folder meanwhile, and the next attempt with
// the fault gone leaves every name with its new file.
TEST_F(ZipperFaults, AKilledUnpacksCompletionThatFailsKeepsAllForTheNext) {
    const std::string target = root_ / "target";
    const std::string archive = root_ / "kit.tar";
    const std::string evil = root_ / "evil.tar";
    testsupport::WriteArchive(archive,
                              {FileEntry("a.conf", "new a"), FileEntry("b.conf", "new b"),
                               FileEntry("sub/c.conf", "new c")},
                              "tar");
    testsupport::WriteArchive(evil, {FileEntry("../out.conf", "x")}, "tar");
    const std::vector<std::string> names = {"a.conf", "b.conf", "sub", "sub/c.conf"};
    const struct {
        const char* what;
        bool diskFull; // else the flush of the folder fails
        const char* reason;
    } cases[] = {
        {"a full disk", true, "нет места на диске"},
        {"a flush that fails", false, "ошибка ввода-вывода"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(target);
        // Room for the files and the unpack's own folders, then not one more.
        std::optional<testsupport::SmallDisk> disk;
        if (c.diskFull)
            disk.emplace(target, 16 << 20, 64);
        fs::create_directories(target + "/sub");
        testsupport::WriteBytes(target + "/a.conf", "old a");
        testsupport::WriteBytes(target + "/b.conf", "old b");
        testsupport::WriteBytes(target + "/sub/c.conf", "old c");

        // Killed setting b.conf aside, a.conf moved in.
        const pid_t child = ::fork();
        if (child == 0) {
            const testsupport::FaultShim kill(testsupport::Fault::KilledAtRename, target + "/b.conf");
            TarExtractError(archive, target);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the unpack was not killed at its rename";
        ASSERT_EQ(ReadBytes(target + "/a.conf"), "new a");

        std::string failed;
        if (c.diskFull) {
            for (int i = 0;; ++i)
                if (std::FILE* f = std::fopen((target + "/.filler" + std::to_string(i)).c_str(), "w"))
                    std::fclose(f);
                else
                    break;
            failed = TarExtractError(evil, target);
            for (const auto& e : fs::directory_iterator(target))
                if (e.path().filename().string().starts_with(".filler"))
                    fs::remove(e.path());
        } else {
            const testsupport::FaultShim flush(testsupport::Fault::FsyncFails, target);
            failed = TarExtractError(evil, target);
        }
        EXPECT_NE(failed.find("не удалось завершить прерванную распаковку в эту папку: " + std::string(c.reason)),
                  std::string::npos)
            << failed;

        EXPECT_NE(TarExtractError(evil, target), "");
        EXPECT_EQ(FilesUnder(target), names);
        for (const char* name : {"a", "b", "sub/c"})
            EXPECT_EQ(ReadBytes(target + "/" + name + ".conf"), "new " + std::string(1, std::string(name).back()))
                << name;
        disk.reset();
        fs::remove_all(target);
    }
}
