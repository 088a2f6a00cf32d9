// A fetched folder replacing the one of its name, when the move in cannot be
// put on disk: the fault-injecting shim fails the flush of the base folder.
#include "framework/http/FolderDownload.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/faultshim/FaultShim.h"

#include <algorithm>
#include <filesystem>
#include <optional>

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

    TestHttpServer server_;
};

// A move in that may not survive a power cut is undone: the folder that was
// there before is back as it was, and nothing else is left beside it. Once
// the flush goes through the new folder replaces it, and the old is gone.
TEST_F(FolderDownloadFaults, AMoveInThatCannotBeFlushedLeavesTheFolderThatWasThere) {
    fs::create_directories(Base() + "/Kit");
    WriteBytes(Base() + "/Kit/old.conf", "old");
    const std::string zip = testsupport::WriteArchive(root_.path() + "/served.zip", {FileEntry("Kit/new.conf", "new")});
    server_.Script("/kit.zip", HttpScript().Body(zip));
    server_.Script("/kit.zip_crc", HttpScript().Body(testsupport::Crc32Text(zip)));

    std::optional<testsupport::FaultShim> shim(std::in_place, testsupport::Fault::FsyncFails, Base());
    const std::string failed = DownloadFolder(Fetch());
    EXPECT_GT(shim->Hits(), 0) << "the fault was never met";
    shim.reset();

    EXPECT_EQ(failed, "Ошибка при перемещении папки " + Base() + "/Kit.unpack/Kit/ в " + Base() + "/: " +
                          std::make_error_code(std::errc::io_error).message());
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Base() + "/Kit/old.conf"), "old");
    EXPECT_FALSE(fs::exists(Base() + "/Kit/new.conf"));

    EXPECT_EQ(DownloadFolder(Fetch()), "");
    EXPECT_EQ(BaseEntries(), std::vector<std::string>{"Kit"});
    EXPECT_EQ(ReadBytes(Base() + "/Kit/new.conf"), "new");
    EXPECT_FALSE(fs::exists(Base() + "/Kit/old.conf"));
}

} // namespace
