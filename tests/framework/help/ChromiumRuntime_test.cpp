// The browser's runtime folder: the four checks and what they say is
// missing, and the fetch from the download server (checksum first, unpacked
// beside, moved in only when whole, refused when the disk cannot hold it)
// that a missing folder gets.
#include "framework/help/ChromiumRuntime.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/BrowserRuntime.h"
#include "tests/support/KitDownloadServer.h"
#include "tests/support/LogFixture.h"
#include "tests/support/SmallDisk.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::KitDownloadServer;

namespace {

constexpr const char* kVersion = "6.4.2";

// The same list feeds the archive in AFailedFetchLeavesNoRuntimeFolder, so that archive passes
// every check except the entry damaged on purpose.
const char* const kFiles[] = {"qtwebengine_resources.pak", "qtwebengine_resources_100p.pak",
                              "qtwebengine_resources_200p.pak", "qtwebengine_devtools_resources.pak",
                              "locales/ru.pak", "locales/en-US.pak"};

// A runtime folder of small stand-in files, complete for kVersion.
void MakeRuntime(const std::string& dir) {
    // Two of kFiles lie under locales/, so the folder must exist before they are written.
    fs::create_directories(dir + "locales");
    for (const char* file : kFiles)
        testsupport::WriteBytes(dir + file, "pak");
    testsupport::WriteBytes(dir + "QtWebEngineProcess", "#!/bin/sh\n");
    // owner_all includes execute; the "not executable" case drops it to owner_read, which makes
    // CheckSubprocessPath fail.
    fs::permissions(dir + "QtWebEngineProcess", fs::perms::owner_all);
    // The complete case passes with this trailing newline, so the version check reads past it.
    testsupport::WriteBytes(dir + "QtWebEngineProcess.version", std::string(kVersion) + "\n");
}

} // namespace

class ChromiumRuntimeTest : public LogFixture {
protected:
    // Ends with a slash because callers append file names straight on, as in Folder() +
    // "locales/ru.pak".
    std::string Folder() const { return layout_.programDir + chromium::kRuntimeFolderName + "/"; }
    // Nothing of a fetch is left beside the folder.
    void ExpectNoLeftovers() const {
        // The downloaded archive must be gone after a fetch, whether it succeeded or failed.
        EXPECT_FALSE(fs::exists(layout_.programDir + chromium::kArchiveFileName));
        // Any entry named kRuntimeFolderName plus a dot counts as a leftover of the fetch and must
        // not remain.
        for (const auto& e : fs::directory_iterator(layout_.programDir))
            EXPECT_FALSE(e.path().filename().string().starts_with(std::string(chromium::kRuntimeFolderName) + "."))
                << e.path();
    }
};

TEST_F(ChromiumRuntimeTest, TheChecksNameWhatTheFolderMisses) {
    struct Case {
        const char* what;
        // Receives the folder path with its trailing slash.
        std::function<void(const std::string& dir)> spoil;
        std::string check; // empty: complete
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"complete", [](const std::string&) {}, "", {}},
        {"no folder", [](const std::string& d) { fs::remove_all(d); }, "CheckLibs", {"QtWebEngineProcess.version"}},
        {"no version record", [](const std::string& d) { fs::remove(d + "QtWebEngineProcess.version"); },
         "CheckLibs", {"QtWebEngineProcess.version"}},
        {"made for another engine build",
         [](const std::string& d) { testsupport::WriteBytes(d + "QtWebEngineProcess.version", "6.2.0\n"); },
         "CheckLibs", {"QtWebEngineProcess.version (6.2.0, нужна 6.4.2)"}},
        {"resource packs missing",
         [](const std::string& d) {
             fs::remove(d + "qtwebengine_resources.pak");
             fs::remove(d + "qtwebengine_devtools_resources.pak");
         },
         "CheckResources", {"qtwebengine_resources.pak", "qtwebengine_devtools_resources.pak"}},
        {"a locale missing", [](const std::string& d) { fs::remove(d + "locales/ru.pak"); }, "CheckLocales",
         {"ru.pak"}},
        {"the sub-process is not executable",
         [](const std::string& d) { fs::permissions(d + "QtWebEngineProcess", fs::perms::owner_read); },
         "CheckSubprocessPath", {"QtWebEngineProcess"}},
        {"a folder in the sub-process's place",
         [](const std::string& d) {
             fs::remove(d + "QtWebEngineProcess");
             fs::create_directory(d + "QtWebEngineProcess");
         },
         "CheckSubprocessPath", {"QtWebEngineProcess"}},
    };
    // Each case rebuilds a complete folder first, so the damage done by one case never carries
    // over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Folder());
        MakeRuntime(Folder());
        c.spoil(Folder());
        // Only the first failing check is reported: with no folder at all, CheckLibs names only
        // the version record, because that check comes first.
        const chromium::TRuntimeCheck failed = chromium::FirstFailingCheck(Folder(), kVersion);
        EXPECT_EQ(failed.name, c.check);
        EXPECT_EQ(failed.missing, c.missing);
        // CheckChromiumLibs agrees with FirstFailingCheck: true exactly when no check failed.
        EXPECT_EQ(chromium::CheckChromiumLibs(Folder(), kVersion), c.check.empty());
    }
    // One log line per failing case, in case order, is expected even though each case calls two
    // checks; the complete case logs nothing, which gives seven lines for eight cases.
    std::vector<std::string> logged;
    for (const std::string& line : LogTail())
        logged.push_back(line.substr(line.find("] ") + 2)); // without the thread tag
    EXPECT_EQ(logged, (std::vector<std::string>{
                             "TVokChromium CheckLibs ERROR - dont CheckDLLs: QtWebEngineProcess.version",
                             "TVokChromium CheckLibs ERROR - dont CheckDLLs: QtWebEngineProcess.version",
                             "TVokChromium CheckLibs ERROR - dont CheckDLLs: QtWebEngineProcess.version (6.2.0, "
                             "нужна 6.4.2)",
                             "TVokChromium CheckResources ERROR - dont CheckDLLs: qtwebengine_resources.pak, "
                             "qtwebengine_devtools_resources.pak",
                             "TVokChromium CheckLocales ERROR - dont CheckDLLs: ru.pak",
                             "TVokChromium CheckSubprocessPath ERROR - dont CheckDLLs: QtWebEngineProcess",
                             "TVokChromium CheckSubprocessPath ERROR - dont CheckDLLs: QtWebEngineProcess",
                         }));
    // Every path sits inside the runtime folder: framework and resources are the folder itself,
    // locales is its subfolder and the sub-process is a file in it.
    const chromium::TRuntimePaths paths = chromium::RuntimePathsIn(Folder());
    EXPECT_EQ(paths.FrameworkDir, Folder());
    EXPECT_EQ(paths.ResourcesDir, Folder());
    EXPECT_EQ(paths.LocalesDir, Folder() + "locales/");
    EXPECT_EQ(paths.BrowserSubprocessPath, Folder() + "QtWebEngineProcess");
}

// The built runtime from the loopback download server: fetched when missing,
// left alone when present, fetched anew on reload; a former "Chromium" folder
// is deleted.
TEST_F(ChromiumRuntimeTest, AMissingFolderIsFetchedAndPutInPlace) {
    // The server serves from the test root, and ArchiveUrl below points at its host.
    KitDownloadServer server(root_.path());
    const std::string version = testsupport::BrowserRuntimeVersion();
    const std::string archive = testsupport::BrowserRuntimeArchive();
    EXPECT_EQ(chromium::ArchiveUrl(), "https://" + server.Host() + "/download/cef/" + archive);
    // A former "Chromium" folder that the fetch is expected to delete.
    fs::create_directories(layout_.programDir + "Chromium/locales");

    // Preset so the test can show that a successful fetch clears it.
    std::string error = "not set";
    // With false, the fetch happens only because the checks fail; the result is the runtime
    // folder's path.
    EXPECT_EQ(chromium::LoadLibChromium(false, version, nullptr, nullptr, error), Folder());
    EXPECT_EQ(error, "");
    EXPECT_EQ(chromium::FirstFailingCheck(Folder(), version).name, "");
    EXPECT_EQ(server.BrowserHits(archive), 1);
    // The checksum file is fetched too, once, next to the archive.
    EXPECT_EQ(server.BrowserHits(archive + "_crc"), 1);
    EXPECT_FALSE(fs::exists(layout_.programDir + "Chromium"));
    ExpectNoLeftovers();

    // The folder is complete now, so this call makes no request and the hit count stays at 1.
    EXPECT_EQ(chromium::LoadLibChromium(false, version, nullptr, nullptr, error), Folder());
    EXPECT_EQ(server.BrowserHits(archive), 1);

    fs::remove(Folder() + "locales/ru.pak");
    // Both the missing ru.pak and the true argument call for a fetch; the second archive hit and
    // the passing check show that it happened and ru.pak is back.
    EXPECT_EQ(chromium::LoadLibChromium(true, version, nullptr, nullptr, error), Folder());
    EXPECT_EQ(error, "");
    EXPECT_EQ(server.BrowserHits(archive), 2);
    EXPECT_TRUE(chromium::CheckChromiumLibs(Folder(), version));
    ExpectNoLeftovers();
}

// Whatever goes wrong, no runtime folder is left to start the engine on.
TEST_F(ChromiumRuntimeTest, AFailedFetchLeavesNoRuntimeFolder) {
    const std::string version = testsupport::BrowserRuntimeVersion();
    const std::string archive = testsupport::BrowserRuntimeArchive();
    // Path prefix under which the server answers for browser archives; Script overrides what it
    // sends there.
    const std::string prefix = KitDownloadServer::kBrowserPrefix;
    // An archive holding only one pack in its folder; the error then reports the version record as
    // missing from it.
    const std::string partial = testsupport::WriteArchive(
        root_ / "partial.zip", {testsupport::FileEntry("ChromiumLibsCEF12-2020/qtwebengine_resources.pak", "pak")});
    const std::string file = layout_.programDir + chromium::kArchiveFileName;
    // A whole runtime of stand-in files whose sub-process was damaged before
    // the checksum was made: the checksum matches, the entry's own does not.
    const std::string folder = std::string(chromium::kRuntimeFolderName) + "/";
    std::vector<testsupport::ArchiveEntry> runtime = {
        testsupport::FileEntry(folder + "QtWebEngineProcess.version", version + "\n"),
        testsupport::FileEntry(folder + "QtWebEngineProcess", "#!/bin/sh\n#" + std::string(4000, '-') + "\n")};
    // Executable bits so the sub-process would pass its check once unpacked.
    runtime.back().perm = 0755;
    for (const char* pak : kFiles)
        runtime.push_back(testsupport::FileEntry(folder + pak, "pak"));
    // Stored without compression so the flipped byte reaches the entry's data unchanged; the
    // checksum served at 549 is computed from the damaged archive, so only the entry's own check
    // catches it.
    const std::string damaged = testsupport::FlipInsideEntry(
        testsupport::WriteArchive(root_ / "damaged.zip", runtime, "zip", "zip:compression=store"),
        folder + "QtWebEngineProcess", 100);
    struct Case {
        const char* what;
        std::function<void(KitDownloadServer&)> serve;
        std::string error; // {url} stands for the archive's address
        // Six archive requests in the checksum case against one in the others: a checksum mismatch
        // is retried, while the other failures stop after a single request.
        int fetches;
    };
    const Case cases[] = {
        {"checksum differs", [&](KitDownloadServer& s) { s.WrongBrowserChecksum(archive, "123"); },
         "Загружен файл " + file + ", но CRC32 не совпадает(l=", 6},
        {"archive without the runtime",
         [&](KitDownloadServer& s) {
             s.http().Script(prefix + archive, testsupport::HttpScript().Body(partial));
             s.http().Script(prefix + archive + "_crc", testsupport::HttpScript().Body(testsupport::Crc32Text(partial)));
         },
         "Архив {url} не содержит ChromiumLibsCEF12-2020: QtWebEngineProcess.version", 1},
        {"missing on the server",
         [&](KitDownloadServer& s) { s.http().Script(prefix + archive, testsupport::HttpScript().Status(404)); },
         "Отсутствует файл на сайте: {url} : 404, Not Found", 1},
        {"an entry damaged inside the archive",
         [&](KitDownloadServer& s) {
             s.http().Script(prefix + archive, testsupport::HttpScript().Body(damaged));
             s.http().Script(prefix + archive + "_crc",
                             testsupport::HttpScript().Body(testsupport::Crc32Text(damaged)));
         },
         "Ошибка при распаковке архива " + file + ": Error while extracting of file " + folder +
             "QtWebEngineProcess with archive " + file + " = архив поврежден",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // &c - cases is the case index 0 to 3, which gives each server its own directory.
        const std::string caDir = root_ / ("ca-" + std::to_string(&c - cases));
        fs::create_directories(caDir);
        KitDownloadServer server(caDir);
        c.serve(server);
        std::string expected = c.error;
        // "{url}" has 5 characters; they are replaced with ArchiveUrl only after the server
        // exists, because the address depends on its host.
        if (const auto at = expected.find("{url}"); at != std::string::npos)
            expected.replace(at, 5, chromium::ArchiveUrl());
        // A complete folder is put in place first, so a failed fetch must also remove a runtime
        // that was already there.
        MakeRuntime(Folder());
        std::string error;
        chromium::LoadLibChromium(true, version, nullptr, nullptr, error);
        // Only a prefix is compared, because messages end with details such as the "(l=" lengths.
        EXPECT_TRUE(error.starts_with(expected)) << error;
        EXPECT_EQ(server.BrowserHits(archive), c.fetches);
        EXPECT_FALSE(fs::exists(Folder()));
        ExpectNoLeftovers();
    }
}

// The program folder on a disk of its own that holds the runtime's archive
// but not the unpacked runtime beside it: the fetch is refused before
// anything is unpacked and no runtime folder is left to start the engine on;
// once there is room the next start fetches it whole.
TEST_F(ChromiumRuntimeTest, ARuntimeTheDiskCannotHoldIsFetchedOnceThereIsRoom) {
    // A disk of 16 << 20 = 16,777,216 bytes mounted at the program folder; it holds the archive
    // but not the unpacked runtime beside it.
    testsupport::SmallDisk disk(layout_.programDir, 16 << 20);
    KitDownloadServer server(root_.path());
    const std::string version = testsupport::BrowserRuntimeVersion();
    const std::string archive = testsupport::BrowserRuntimeArchive();
    const std::string file = layout_.programDir + chromium::kArchiveFileName;

    std::string error;
    // The folder's path comes back even though the fetch was refused; the failure shows only in
    // error.
    EXPECT_EQ(chromium::LoadLibChromium(false, version, nullptr, nullptr, error), Folder());
    const std::string unpacking = "Ошибка при распаковке архива " + file + ": Error while extracting archive ";
    EXPECT_TRUE(error.starts_with(unpacking + file + " = нет места на диске: для распаковки "))
        << error;
    EXPECT_FALSE(fs::exists(Folder()));
    ExpectNoLeftovers();

    // Grown to 64 << 20 = 67,108,864 bytes, enough for the unpacked runtime.
    disk.Resize(64 << 20);
    // false is enough, because the missing folder fails the checks and so triggers the fetch.
    EXPECT_EQ(chromium::LoadLibChromium(false, version, nullptr, nullptr, error), Folder());
    EXPECT_EQ(error, "");
    EXPECT_EQ(chromium::FirstFailingCheck(Folder(), version).name, "");
    // Two hits: the refused attempt had already downloaded the archive before it ran out of room.
    EXPECT_EQ(server.BrowserHits(archive), 2);
    ExpectNoLeftovers();
}
