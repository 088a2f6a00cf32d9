// A download that meets a full disk, told as the Firebird window and the
// help window show it: on each of the three places a fetched archive is
// written (the transfer's own file, the unpack's staging folder, an unpacked
// file) the result reads "нет места на диске", in Russian only, and the
// system's own words are in the log. The disk is a small file system of the
// test's own; the shim fills it when the unpack makes its staging folder.
#include "framework/http/T_Http.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/framework/http/RecordingFrameHost.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/faultshim/FaultShim.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FileEntry;
using testsupport::HttpScript;
using testsupport::TestHttpServer;

namespace {

// Takes every free inode of the file system at folder with empty files.
void UseUpInodes(const std::string& folder) {
    for (int i = 0;; ++i) {
        const int fd = ::open((folder + "/.inode" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << "the disk ran out of something else";
            return;
        }
        ::close(fd);
    }
}

// What is left of a text once the paths in it, the names given and the
// English frame of the archive wrapper are taken out: no Latin letter may be.
std::string LatinLeft(std::string text, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name))
            text.erase(at, name.size());
    for (const char* frame : {"Error while extracting archive ", "Error while extracting of file ", " with archive "})
        for (auto at = text.find(frame); at != std::string::npos; at = text.find(frame))
            text.erase(at, std::string(frame).size());
    text = std::regex_replace(text, std::regex("/[^ :]*"), "");
    std::string latin;
    std::copy_if(text.begin(), text.end(), std::back_inserter(latin),
                 [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    return latin;
}

} // namespace

class DownloadFullDisk : public HttpFixture {
protected:
    std::string Dir(const std::string& rel) const { return root_ / rel; }
    TestHttpServer server_;
};

TEST_F(DownloadFullDisk, EachPlaceTheDiskFillsUpSaysSoInRussian) {
    const std::string big = testsupport::PatternBytes(0, 1 << 20);
    const std::string kit = testsupport::WriteArchive(Dir("served.zip"), {FileEntry("kit/big.bin", big)}, "zip",
                                                      "zip:compression=store");
    server_.Script("/kit.zip", HttpScript().Body(kit));
    const std::string archive = Dir("dl/kit.zip");
    const std::string disk = Dir("disk");
    struct Case {
        const char* what;
        int64_t diskBytes;
        int64_t diskInodes;
        std::string target;                     // where the archive is written
        std::string unpack;                     // where it is unpacked; empty: not unpacked
        std::function<void()> atStaging;        // what the shim does as the staging folder is made
        std::string head;                       // how the result starts
        std::string tail;                       // how it ends
    };
    const std::string unpacking = "Ошибка при распаковке архива " + archive + ": ";
    const Case cases[] = {
        {"the transfer's own file", 512 << 10, 0, disk + "/kit.zip", "", nullptr,
         "Ошибка при загрузке файла " + disk + "/kit.zip не удалось записать файл " + disk + "/kit.zip.",
         ".part: нет места на диске"},
        {"the unpack's staging folder", 16 << 20, 64, archive, disk, [&] { UseUpInodes(disk); },
         unpacking + "Error while extracting archive " + archive + " = не удалось создать папку распаковки: ",
         "нет места на диске"},
        {"an unpacked file", 16 << 20, 0, archive, disk, [&] { testsupport::FillUpTo(disk + "/.filler", 256 << 10); },
         unpacking + "Error while extracting of file kit/big.bin with archive " + archive + " = ",
         "нет места на диске"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Dir("dl"));
        fs::create_directories(Dir("dl"));
        fs::create_directories(disk);
        const auto logged = LogTexts().size();
        std::string result;
        {
            testsupport::SmallDisk small(disk, c.diskBytes, c.diskInodes);
            std::optional<testsupport::FaultShim> shim;
            if (c.atStaging)
                shim.emplace(testsupport::Fault::BeforeMkdtemp, disk, c.atStaging);
            result = T_Http::DownloadFile(server_.Url() + "/kit.zip", c.target, nullptr, uwUpdate, "", "", c.unpack, 0);
            if (shim) {
                EXPECT_GT(shim->Hits(), 0) << "the disk was never filled";
            }
            EXPECT_EQ(PartFiles(disk), std::vector<std::string>{});
        }
        EXPECT_TRUE(result.starts_with(c.head)) << result;
        EXPECT_TRUE(result.ends_with(c.tail)) << result;
        EXPECT_EQ(LatinLeft(result, {"kit/big.bin"}), "") << result;
        // The system's own words are kept for the log.
        const auto lines = LogTexts();
        const std::string original = std::make_error_code(std::errc::no_space_on_device).message();
        EXPECT_TRUE(std::any_of(lines.begin() + static_cast<long>(logged), lines.end(),
                                [&](const std::string& l) { return l.find(original) != std::string::npos; }));
    }
}
