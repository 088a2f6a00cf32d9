// A fetched folder replacing the one of its name, when the move in cannot be
// put on disk (the fault-injecting shim fails the flush of the base folder),
// and when the fetch is killed between setting the old folder aside and
// moving the new one in (the shim kills a child at that rename).
#include "framework/http/FolderDownload.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/faultshim/FaultShim.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FileEntry;
using testsupport::HttpScript;
using testsupport::ReadBytes;
using testsupport::TestHttpServer;
using testsupport::WriteBytes;

namespace {

class FolderDownloadFaults : public HttpFixture {
protected:
    std::string Base() const { return root_.path() + "/kits"; }

    TFolderDownload Fetch() const {
        TFolderDownload fetch;
        fetch.url = server_.Url() + "/kit.zip";
        fetch.folderName = "Kit";
        fetch.baseDir = Base() + "/";
        fetch.archiveFile = root_.path() + "/kit.zip";
        fetch.qtyRepeat = 0;
        return fetch;
    }

    std::vector<std::string> BaseEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Base()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The folder Kit holding old.conf, and the server's archive of one
    // holding new.conf; returns the archive.
    std::string OldKitAndNewServed() {
        fs::create_directories(Base() + "/Kit");
        WriteBytes(Base() + "/Kit/old.conf", "old");
        const std::string zip =
            testsupport::WriteArchive(root_.path() + "/served.zip", {FileEntry("Kit/new.conf", "new")});
        server_.Script("/kit.zip", HttpScript().Body(zip));
        server_.Script("/kit.zip_crc", HttpScript().Body(testsupport::Crc32Text(zip)));
        return zip;
    }

    TestHttpServer server_;
};

// A move in that may not survive a power cut is undone: the folder that was
// there before is back as it was, and nothing else is left beside it. Once
// the flush goes through the new folder replaces it, and the old is gone.
TEST_F(FolderDownloadFaults, AMoveInThatCannotBeFlushedLeavesTheFolderThatWasThere) {
    OldKitAndNewServed();

    std::optional<testsupport::FaultShim> shim(std::in_place, testsupport::Fault::FsyncFails, Base());
    const std::string failed = DownloadFolder(Fetch());
    EXPECT_GT(shim->Hits(), 0) << "the fault was never met";
    shim.reset();

    EXPECT_EQ(failed, "Ошибка при перемещении папки " + Base() + "/Kit.unpack/Kit/ в " + Base() +
                          "/: ошибка ввода-вывода");
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Base() + "/Kit/old.conf"), "old");
    EXPECT_FALSE(fs::exists(Base() + "/Kit/new.conf"));

    EXPECT_EQ(DownloadFolder(Fetch()), "");
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Base() + "/Kit/new.conf"), "new");
    EXPECT_FALSE(fs::exists(Base() + "/Kit/old.conf"));
}

// A fetch killed between its two renames, on a file system that cannot
// swap two names in one step: the old folder is aside, nothing under its
// name. The next fetch puts it back before anything else, and keeps it when
// it fails; one that succeeds replaces it, leaving nothing beside.
TEST_F(FolderDownloadFaults, AFetchKilledBetweenItsRenamesLeavesTheFolderToTheNext) {
    const std::string zip = OldKitAndNewServed();

    const std::string staged = Base() + "/Kit.unpack/Kit";
    const pid_t child = ::fork();
    if (child == 0) {
        const testsupport::FaultShim noSwap(testsupport::Fault::NoRenameExchange, staged);
        const testsupport::FaultShim kill(testsupport::Fault::KilledAtRename, staged);
        DownloadFolder(Fetch());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the fetch was not killed at its rename";
    ASSERT_FALSE(fs::exists(Base() + "/Kit"));

    server_.Script("/kit.zip", HttpScript().Status(404));
    EXPECT_NE(DownloadFolder(Fetch()), "");
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Base() + "/Kit/old.conf"), "old");

    server_.Script("/kit.zip", HttpScript().Body(zip));
    EXPECT_EQ(DownloadFolder(Fetch()), "");
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Base() + "/Kit/new.conf"), "new");
    EXPECT_FALSE(fs::exists(Base() + "/Kit/old.conf"));
}

} // namespace
