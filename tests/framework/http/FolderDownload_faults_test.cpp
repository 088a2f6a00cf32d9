// A fetched folder replacing the one of its name under faults the shim puts
// into the file calls: a move in that cannot be put on disk (the flush of
// the base folder fails), a fetch killed at its renames (the shim kills a
// child there), with and without the file system's swap of two names, and a
// look for the folder (SettleFolderSwap) that runs in the middle of a fetch
// (the shim runs it at one of the fetch's renames).
#include "framework/http/FolderDownload.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/faultshim/FaultShim.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Fault;
using testsupport::FaultShim;
using testsupport::FileEntry;
using testsupport::HttpScript;
using testsupport::ReadBytes;
using testsupport::TestHttpServer;
using testsupport::WriteBytes;

namespace {

class FolderDownloadFaults : public HttpFixture {
protected:
    std::string Base() const { return root_.path() + "/kits"; }
    std::string Kit() const { return Base() + "/Kit"; }

    TFolderDownload Fetch() const {
        TFolderDownload fetch;
        fetch.url = server_.Url() + "/kit.zip";
        fetch.folderName = "Kit";
        fetch.baseDir = Base() + "/";
        fetch.archiveFile = root_.path() + "/kit.zip";
        fetch.qtyRepeat = 0;
        return fetch;
    }
    // A look for the folder, as the kit and client look-ups make it.
    std::string Look() const { return SettleFolderSwap(Base() + "/", "Kit"); }

    std::vector<std::string> BaseEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Base()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Which of the two folders is under the name: "old", "new" or "" (none).
    std::string UnderTheName() const {
        if (fs::exists(Kit() + "/old.conf"))
            return "old";
        return fs::exists(Kit() + "/new.conf") ? "new" : "";
    }
    bool Logged(const std::string& text) const {
        const auto texts = LogTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // The folder Kit holding old.conf, and the server's archive of one
    // holding new.conf; returns the archive.
    std::string OldKitAndNewServed() {
        fs::create_directories(Kit());
        WriteBytes(Kit() + "/old.conf", "old");
        const std::string zip =
            testsupport::WriteArchive(root_.path() + "/served.zip", {FileEntry("Kit/new.conf", "new")});
        server_.Script("/kit.zip", HttpScript().Body(zip));
        server_.Script("/kit.zip_crc", HttpScript().Body(testsupport::Crc32Text(zip)));
        return zip;
    }

    // Runs a fetch in a child with the faults `arm` makes; true when the
    // child was killed.
    bool FetchKilled(const std::function<void(std::vector<std::unique_ptr<FaultShim>>&)>& arm) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<std::unique_ptr<FaultShim>> faults;
            arm(faults);
            DownloadFolder(Fetch());
            ::_exit(0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    TestHttpServer server_;
};

void Die() { ::kill(::getpid(), SIGKILL); }

} // namespace

// A move in that may not survive a power cut is undone: the folder that was
// there before is back as it was, and nothing else is left beside it. Once
// the flush goes through the new folder replaces it, and the old is gone.
TEST_F(FolderDownloadFaults, AMoveInThatCannotBeFlushedLeavesTheFolderThatWasThere) {
    OldKitAndNewServed();

    std::optional<FaultShim> shim(std::in_place, Fault::FsyncFails, Base());
    const std::string failed = DownloadFolder(Fetch());
    EXPECT_GT(shim->Hits(), 0) << "the fault was never met";
    shim.reset();

    const std::string head = "Ошибка при перемещении папки " + Base() + "/Kit.fetch-";
    const std::string tail = "/unpack/Kit/ в " + Base() + "/: ошибка ввода-вывода";
    EXPECT_TRUE(failed.starts_with(head) && failed.ends_with(tail)) << failed;
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Kit() + "/old.conf"), "old");
    EXPECT_FALSE(fs::exists(Kit() + "/new.conf"));

    EXPECT_EQ(DownloadFolder(Fetch()), "");
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(UnderTheName(), "new");
    EXPECT_FALSE(fs::exists(Kit() + "/old.conf"));
}

// A fetch killed at its renames. Without the file system's swap the old
// folder goes aside first, and a kill before the new one comes in leaves no
// folder under the name; with the swap the name has one throughout. The
// next look puts the old folder back when the name is free and drops the
// one not under the name otherwise; a fetch that fails then keeps what is
// there, one that succeeds replaces it, and nothing is left beside.
TEST_F(FolderDownloadFaults, AFetchKilledAtItsRenamesLeavesTheNameAFolder) {
    const struct {
        const char* what;
        bool swap;      // the file system swaps two names in one step
        Fault at;       // the kill, before or after
        int skip;       // the renames from or to the name that pass first (a swap tried counts)
        const char* killedWith; // what is under the name after the kill
        const char* settled;    // and after the next look
    } cases[] = {
        {"between the renames, no swap", false, Fault::BeforeRename, 2, "", "old"},
        {"at the swap", true, Fault::BeforeRename, 0, "old", "old"},
        {"right after the swap", true, Fault::AfterRename, 0, "new", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Base());
        const std::string zip = OldKitAndNewServed();

        ASSERT_TRUE(FetchKilled([&](auto& faults) {
            if (!c.swap)
                faults.push_back(std::make_unique<FaultShim>(Fault::NoRenameExchange, Kit()));
            faults.push_back(std::make_unique<FaultShim>(c.at, Kit(), Die, c.skip));
        })) << "the fetch was not killed at its rename";
        EXPECT_EQ(UnderTheName(), c.killedWith);

        EXPECT_EQ(Look(), "");
        EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
        EXPECT_EQ(UnderTheName(), c.settled);

        server_.Script("/kit.zip", HttpScript().Status(404));
        EXPECT_NE(DownloadFolder(Fetch()), "");
        EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
        EXPECT_EQ(UnderTheName(), c.settled);

        server_.Script("/kit.zip", HttpScript().Body(zip));
        EXPECT_EQ(DownloadFolder(Fetch()), "");
        EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
        EXPECT_EQ(UnderTheName(), "new");
    }
}

// A look for the folder while a fetch is under way (on a file system
// without the swap, where the old folder waits aside) leaves what the fetch
// set aside to the fetch: it neither puts the old folder back under the
// name the new one is about to take, nor drops it while the fetch may still
// need to put it back.
TEST_F(FolderDownloadFaults, ALookDuringAFetchLeavesWhatTheFetchSetAside) {
    const struct {
        const char* what;
        bool flushFails; // the move in cannot be put on disk, and is undone
        int skip;        // the renames from or to the name before the look (a swap tried counts)
        bool fetched;
    } cases[] = {
        {"as the new folder moves in", false, 2, true},
        {"as a move in that cannot be flushed is undone", true, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Base());
        OldKitAndNewServed();
        std::string res;
        std::string looked = "never";
        {
            const FaultShim noSwap(Fault::NoRenameExchange, Kit());
            const FaultShim look(Fault::BeforeRename, Kit(), [&] { looked = Look(); }, c.skip);
            std::optional<FaultShim> flush;
            if (c.flushFails)
                flush.emplace(Fault::FsyncFails, Base());
            res = DownloadFolder(Fetch());
        }
        EXPECT_EQ(looked, "");
        EXPECT_EQ(res.empty(), c.fetched) << res;
        EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
        EXPECT_EQ(UnderTheName(), c.fetched ? "new" : "old");
    }
}

// A swap that cannot be put on disk and then cannot be undone (the second
// swap fails): the old folder stays where the log says it was left, until
// the next look, the new folder under its name being on disk by then, drops
// it.
TEST_F(FolderDownloadFaults, AFolderTheLogSaysWasLeftIsThere) {
    OldKitAndNewServed();
    std::string res;
    {
        std::optional<FaultShim> noSwapBack;
        const FaultShim flush(Fault::FsyncFails, Base());
        const FaultShim back(Fault::BeforeRename, Kit(), [&] { noSwapBack.emplace(Fault::NoRenameExchange, Kit()); },
                             1);
        res = DownloadFolder(Fetch());
        ASSERT_TRUE(noSwapBack) << "the swap was never undone";
        EXPECT_GT(noSwapBack->Hits(), 0);
    }
    EXPECT_NE(res, "");
    EXPECT_EQ(UnderTheName(), "new");
    const std::string head = "Error: DownloadFolder: Папка " + Kit() + " не возвращена на место, она оставлена в ";
    const auto texts = LogTexts();
    const auto line = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.starts_with(head); });
    ASSERT_NE(line, texts.end());
    const std::string left = line->substr(head.size(), line->find(": ", head.size()) - head.size());
    EXPECT_EQ(ReadBytes(left + "/old.conf"), "old");

    EXPECT_EQ(Look(), "");
    EXPECT_TRUE(Logged("Info: DownloadFolder: Удалена папка " + left + ", замененная папкой " + Kit()));
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(UnderTheName(), "new");
}

// Folders beside the folder that the program did not make for a fetch of
// its own: a backup kept by hand as "<name>.old" (the name an earlier
// version set aside under), the earlier version's own "<name>.oldXXXXXX",
// and a folder under the name a fetch takes now but without its mark. A
// look and a fetch neither move them in nor delete them.
TEST_F(FolderDownloadFaults, FoldersThatAreNotTheFetchesOwnAreLeftAlone) {
    const std::vector<std::string> kept = {"Kit.fetch-Ab12Cd", "Kit.old", "Kit.oldXy34Zw", "Kit.unpack"};
    OldKitAndNewServed();
    fs::remove_all(Kit());
    for (const std::string& name : kept) {
        fs::create_directories(Base() + "/" + name + "/aside/Kit");
        fs::create_directories(Base() + "/" + name + "/Kit");
        WriteBytes(Base() + "/" + name + "/Kit/old.conf", "kept");
        WriteBytes(Base() + "/" + name + "/aside/Kit/old.conf", "kept");
        WriteBytes(Base() + "/" + name + "/old.conf", "kept");
    }
    WriteBytes(Base() + "/Kit.fetch-Ab12Cd/.dbconvertor-mark", "not the mark\n");
    auto expected = kept;
    EXPECT_EQ(Look(), "");
    EXPECT_EQ(BaseEntries(), expected);
    EXPECT_EQ(DownloadFolder(Fetch()), "");
    expected.insert(expected.begin(), "Kit");
    EXPECT_EQ(BaseEntries(), expected);
    EXPECT_EQ(UnderTheName(), "new");
    for (const std::string& name : kept)
        for (const char* file : {"/Kit/old.conf", "/aside/Kit/old.conf", "/old.conf"})
            EXPECT_EQ(ReadBytes(Base() + "/" + name + file), "kept") << name << file;
}
