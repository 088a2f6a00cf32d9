// The file download against the loopback server: the checksum companion, the
// attempts, the error page, 404, unpacking, what a failure leaves behind, the
// temporary file of each transfer, and the frame's "X".
#include "framework/archive/MyZipper.h"
#include "framework/http/T_Http.h"
#include "framework/steps/HeadlessMainThread.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/framework/http/RecordingFrameHost.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TestHttpServer.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <zlib.h>

namespace fs = std::filesystem;
using testsupport::HttpScript;
using testsupport::ReadBytes;
using testsupport::TestHttpServer;
using testsupport::WriteBytes;

namespace {

// Replaces every occurrence, resuming the search after the inserted text, so a replacement that
// contains the pattern is not replaced again. For example, Replace("{f}{f}", "{f}", "x") gives
// "xx".
std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

// CRC32 of the byte pattern the server sends, built piece by piece so a 64 MB pattern is never
// held whole. The result is the unsigned value in decimal, the form the checksum companion holds.
std::string PatternCrc(size_t size, size_t piece) {
    // crc32 with a null buffer returns the starting value of the checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t off = 0; off < size; off += piece) {
        // The last piece is cut to what is left: for a size of 5 MB and 2 MB pieces, the pieces
        // are 2, 2 and 1 MB.
        const std::string bytes = testsupport::PatternBytes(off, std::min(piece, size - off));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    }
    return std::to_string(static_cast<uint32_t>(crc));
}

} // namespace

class DownloadFile : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        // The served kit, a config text and a 50000-byte file, is the content the cases compare
        // against.
        kit_ = testsupport::WriteArchive(root_ / "kit-source.zip",
                                         {testsupport::FileEntry("firebird.conf", "RemoteServicePort = 3050\n"),
                                          testsupport::FileEntry("fbclient.so", std::string(50000, 'F'))});
        target_ = root_ / "Tovan/Firebird/kit.zip";
        // Without a checksum the download makes no folder; callers name existing ones.
        fs::create_directories(root_ / "Tovan/Firebird");
        // The unpack folder is inside the target's folder, so removing that folder between cases
        // also removes anything unpacked.
        unpack_ = root_ / "Tovan/Firebird/firebird_3";
    }
    std::string Url(const std::string& path) const { return server_.Url() + path; }

    TestHttpServer server_;
    std::string kit_;
    std::string target_;
    std::string unpack_;
};

TEST_F(DownloadFile, EdgeCases) {
    const std::string file = "/download/firebird/kit.zip";
    const std::string crc = "/download/firebird/kit.zip_crc";
    const std::string kitCrc = testsupport::Crc32Text(kit_);
    // qty is passed as the last argument of DownloadFile. In these cases a retried failure is
    // tried qty + 1 times: qty 2 with status 500 gives three file hits, while a 404 gives one hit
    // whatever qty is.
    struct Case {
        const char* what;
        std::map<std::string, HttpScript> scripts;
        std::optional<std::string> existing; // the target's content before
        // The defaults give the common case: a checksum companion asked once, nothing replaced,
        // nothing unpacked.
        bool withCrc = true;
        TuwUpdateKind update = uwDontUpdate;
        bool unpack = false;
        int qty = 0;
        std::string result; // {file}, {url}, {crc} stand for the target, the file URL and the kit's checksum
        int fileHits = 0;
        int crcHits = 1;
        std::optional<std::string> after; // the target's content after; nullopt: missing
    };
    // When the existing target matches the companion, the file is not fetched. The companion is
    // compared as text, so a leading zero is a mismatch although the number is the same. After
    // that mismatch with qty 0, the existing good file is kept. An error page served in place of
    // the archive becomes the result, and no target is kept.
    const std::vector<Case> cases = {
        {"checksum matches: nothing fetched", {{crc, HttpScript().Body(kitCrc)}, {file, HttpScript().Body(kit_)}}, kit_,
         true, uwDontUpdate, true, 1, "", 0, 1, kit_},
        {"companion with a line end", {{crc, HttpScript().Body(kitCrc + "\r\n")}}, kit_, true, uwDontUpdate, false, 1, "", 0, 1, kit_},
        {"companion with a leading zero never matches; the good file stays",
         {{crc, HttpScript().Body("0" + kitCrc)}, {file, HttpScript().Body(kit_)}}, kit_, true, uwDontUpdate, false, 0,
         "Загружен файл {file}, но CRC32 не совпадает(l={crc}, s=0{crc}), загружаем снова", 1, 1, kit_},
        {"mismatch retried", {{crc, HttpScript().Body("123")}, {file, HttpScript().Body(kit_)}}, std::nullopt, true, uwDontUpdate, false, 1,
         "Загружен файл {file}, но CRC32 не совпадает(l={crc}, s=123), загружаем снова", 2, 1, std::nullopt},
        {"error page", {{crc, HttpScript().Body(kitCrc)}, {file, HttpScript().Body("Error: file is locked, try later")}}, std::nullopt,
         true, uwDontUpdate, false, 1, "Error: file is locked, try later", 2, 1, std::nullopt},
        {"404 at once, nothing unpacked", {{crc, HttpScript().Body(kitCrc)}}, std::nullopt, true, uwDontUpdate, true, 3,
         "Отсутствует файл на сайте: {url} : 404, Not Found", 1, 1, std::nullopt},
        {"missing companion", {}, std::nullopt, true, uwDontUpdate, false, 1,
         "Неудача при закачке файла {file}, отсутствует CRC32 файл на сервере", 0, 5, std::nullopt},
        {"companion that is no number", {{crc, HttpScript().Body("<html>oops</html>")}}, kit_, true, uwDontUpdate, false, 1,
         "Неудача при закачке файла {file}, отсутствует CRC32 файл на сервере", 0, 1, kit_},
        {"existing file, no checksum, another server", {{file, HttpScript().Body(kit_)}}, "old", false, uwDontUpdate, false, 1,
         "Файл уже существует. Загрузка отменена.", 0, 0, "old"},
        {"replacement allowed without a checksum", {{file, HttpScript().Body(kit_)}}, "old", false, uwUpdate, false, 1, "", 1, 0,
         kit_},
        {"unpacked and the archive removed", {{crc, HttpScript().Body(kitCrc)}, {file, HttpScript().Body(kit_)}}, std::nullopt, true,
         uwDontUpdate, true, -1, "", 1, 1, std::nullopt},
        {"a failed attempt is retried", {{crc, HttpScript().Body(kitCrc)}, {file, HttpScript().Body(kit_).FailTimes(1)}}, std::nullopt,
         true, uwDontUpdate, false, 1, "", 2, 1, kit_},
        {"server error every time", {{crc, HttpScript().Body(kitCrc)}, {file, HttpScript().Status(500)}}, std::nullopt, true,
         uwDontUpdate, false, 2, "Не удалось загрузить файл ", 3, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestHttpServer server;
        for (const auto& [path, script] : c.scripts)
            server.Script(path, script);
        // The folder is removed for every case, so the cases with a checksum also show that the
        // download makes the target's folder itself.
        fs::remove_all(root_ / "Tovan/Firebird");
        if (!c.withCrc)
            fs::create_directories(root_ / "Tovan/Firebird");
        if (c.existing) {
            fs::create_directories(root_ / "Tovan/Firebird");
            WriteBytes(target_, *c.existing);
        }
        const std::string url = server.Url() + file;
        // The companion's URL is the file's URL plus _crc, the path whose hits are counted as
        // crcHits.
        const std::string result = T_Http::DownloadFile(url, target_, nullptr, c.update, c.withCrc ? url + "_crc" : "",
                                                        "", c.unpack ? unpack_ : "", c.qty);
        // Placeholders are filled with this case's values; otherwise the whole text must match.
        EXPECT_EQ(result, Replace(Replace(Replace(c.result, "{file}", target_), "{url}", url), "{crc}", kitCrc));
        EXPECT_EQ(server.Hits(file), c.fileHits);
        EXPECT_EQ(server.Hits(crc), c.crcHits);
        if (c.after)
            EXPECT_EQ(ReadBytes(target_), *c.after);
        else
            EXPECT_FALSE(fs::exists(target_));
        EXPECT_EQ(PartFiles(root_ / "Tovan/Firebird"), std::vector<std::string>{}) << "no partial file is left";
        const bool unpacked = fs::exists(unpack_ + "/firebird.conf");
        // Unpacking is expected only on success after a real fetch. The case whose checksum
        // already matches returns empty without fetching and unpacks nothing.
        EXPECT_EQ(unpacked, c.unpack && c.result.empty() && c.fileHits > 0);
    }
}

// The companion's server does not answer at all: the missing checksum is
// told with the transport's reason, in the result and in the log line.
TEST_F(DownloadFile, AnUnreachableCompanionIsToldWithTheTransportsReason) {
    // A loopback port with nothing listening, so the connection is refused at once.
    const testsupport::ClosedLoopbackPort closed;
    const std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/download/firebird/kit.zip";
    const std::string result =
        T_Http::DownloadFile(url, target_, nullptr, uwDontUpdate, url + "_crc", "", unpack_, 1);
    const std::string missing =
        "Неудача при закачке файла " + target_ + ", отсутствует CRC32 файл на сервере, ошибка: ";
    // The result starts with the missing-checksum text; the rest is the transport's reason in
    // Russian, with the server's address and port.
    ASSERT_EQ(result.rfind(missing, 0), 0u) << result;
    EXPECT_EQ(result.substr(missing.size()),
              "не удалось подключиться к серверу 127.0.0.1:" + std::to_string(closed.port()) +
                  ": в соединении отказано");
    const auto lines = LogTexts();
    // The whole result appears as one log line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), result), lines.end());
    // With no checksum, nothing was fetched, so no target exists.
    EXPECT_FALSE(fs::exists(target_));
}

// A server that cannot be reached is told in Russian, by what kept it away;
// libcurl's own words are in the log. Nothing here needs a name server: a
// name under ".invalid" is known to none.
TEST_F(DownloadFile, AServerThatCannotBeReachedIsToldWhyInRussian) {
    const testsupport::ClosedLoopbackPort closed;
    const std::string host = "kits.tovan.test";
    // Serves a certificate for another name under the mapped host, so verification fails on the
    // name.
    TestHttpServer wrongName("127.0.0.1", pki_.Leaf("other.tovan.test", {"other.tovan.test"}), {&pki_.Intermediate()});
    settings_.MapHost(host, wrongName.Port());
    TestHttpServer stalled;
    // Stalls 3000 ms against a 500 ms download time-out.
    stalled.Script("/kit.zip", HttpScript().Body("late").StallMs(3000));
    settings_->DownloadTimeoutMs = 500;
    settings_.Apply();
    struct Case {
        const char* what;
        std::string url;
        std::string reason;
        CURLcode code; // libcurl's, whose text is logged
    };
    const std::string refused = "127.0.0.1:" + std::to_string(closed.port());
    const std::string late = "127.0.0.1:" + std::to_string(stalled.Port());
    const Case cases[] = {
        {"a host name nobody knows", "http://files.tovan.invalid/kit.zip",
         "не удалось найти адрес сервера files.tovan.invalid", CURLE_COULDNT_RESOLVE_HOST},
        {"nothing listening", "http://" + refused + "/kit.zip",
         "не удалось подключиться к серверу " + refused + ": в соединении отказано", CURLE_COULDNT_CONNECT},
        {"a certificate for another name", wrongName.Url(host) + "/kit.zip",
         "сертификат сервера " + host + " не прошел проверку", CURLE_PEER_FAILED_VERIFICATION},
        {"a server that does not answer in time", stalled.Url() + "/kit.zip",
         "сервер " + late + " не ответил за отведенное время", CURLE_OPERATION_TIMEDOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto logged = LogTexts().size();
        // The result is the target followed by the reason, with no English from libcurl.
        EXPECT_EQ(T_Http::DownloadFile(c.url, target_, nullptr, uwUpdate, "", "", "", 0),
                  "Ошибка при загрузке файла " + target_ + " " + c.reason);
        const auto lines = LogTexts();
        // The log keeps libcurl's own text for the code, after the client's warning prefix.
        const std::string original = "Warning: THttpClient: " + std::string(curl_easy_strerror(c.code));
        EXPECT_TRUE(std::any_of(lines.begin() + static_cast<long>(logged), lines.end(),
                                [&](const std::string& l) { return l.starts_with(original); }))
            << original;
        EXPECT_FALSE(fs::exists(target_));
    }
}

TEST_F(DownloadFile, SuccessfulDownloadWritesItsLogLines) {
    server_.Script("/download/firebird/kit.zip", HttpScript().Body(kit_));
    server_.Script("/download/firebird/kit.zip_crc", HttpScript().Body(testsupport::Crc32Text(kit_)));
    const std::string url = Url("/download/firebird/kit.zip");
    // With qty 1 and an unpack folder, the kit is fetched, checked against the companion,
    // unpacked, and its archive removed.
    EXPECT_EQ(T_Http::DownloadFile(url, target_, nullptr, uwDontUpdate, url + "_crc", "", unpack_, 1), "");
    EXPECT_EQ(ReadBytes(unpack_ + "/fbclient.so"), std::string(50000, 'F'));
    // Exactly these three lines, in this order.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Загружаем файл " + url + ": " + target_, "Загружен файл " + target_,
                                                    "Удаляем архив " + target_}));
}

// The page is the server's text: its line breaks must not make log lines
// of their own (here one that would read as a finished download).
TEST_F(DownloadFile, AnErrorPageIsLoggedOnOneLine) {
    // CR LF followed by a line shaped like a log entry claiming the file was fetched.
    const std::string page = "Error: busy\r\n01.01.2026 00:00:00:000 [main] Загружен файл " + target_;
    server_.Script("/download/firebird/kit.zip", HttpScript().Body(page));
    server_.Script("/download/firebird/kit.zip_crc", HttpScript().Body(testsupport::Crc32Text(kit_)));
    const std::string url = Url("/download/firebird/kit.zip");
    // Callers log and show the result too: it is on one line as well.
    const std::string oneLine = "Error: busy\\r\\n01.01.2026 00:00:00:000 [main] Загружен файл " + target_;
    // The break comes back as the two-character texts \r and \n, so the forged entry stays inside
    // one line.
    EXPECT_EQ(T_Http::DownloadFile(url, target_, nullptr, uwDontUpdate, url + "_crc", "", "", 0), oneLine);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Загружаем файл " + url + ": " + target_,
                                                    "Файл " + target_ + " не загружен, ошибка: " + oneLine}));
}

TEST_F(DownloadFile, EmptyUrlDoesNothing) {
    // A URL of blanks counts as empty: no request, no log line, and an empty result.
    EXPECT_EQ(T_Http::DownloadFile("  ", target_, nullptr, uwUpdate, "", "", "", 1), "");
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(DownloadFile, UrlEndingInASlashGetsTheFileName) {
    server_.Script("/download/firebird/kit.zip", HttpScript().Body(kit_));
    // The target's file name is appended to a URL that ends in a slash, so the server is asked for
    // /download/firebird/kit.zip.
    EXPECT_EQ(T_Http::DownloadFile(Url("/download/firebird/"), target_, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_EQ(ReadBytes(target_), kit_);
}

TEST_F(DownloadFile, FilesUnderTheDownloadPrefixAskTheChecksumService) {
    // Naming this server as the download host sends files under /download/ to the checksum
    // service, although no companion URL is given.
    settings_->DownloadHost = "127.0.0.1:" + std::to_string(server_.Port());
    settings_.Apply();
    fs::create_directories(root_ / "served/firebird");
    WriteBytes(root_ / "served/firebird/kit 3.zip", kit_);
    server_.ServeFolder("/download/", root_ / "served");
    server_.Script("/service/get_crc.php", HttpScript().Body(testsupport::Crc32Text(kit_)));
    const std::string target = root_ / "kit 3.zip";
    EXPECT_EQ(T_Http::DownloadFile(Url("/download/firebird/kit 3.zip"), target, nullptr, uwDontUpdate, "", "", "", 0),
              "");
    EXPECT_EQ(ReadBytes(target), kit_);
    const auto asked = server_.Requests("/service/get_crc.php");
    ASSERT_EQ(asked.size(), 1u);
    // The query starts with the file's path after the prefix, its space unescaped, followed by an
    // rn parameter whose value is not checked.
    EXPECT_EQ(asked[0].query.rfind("filename=firebird/kit 3.zip&rn=", 0), 0u) << asked[0].query;
}

TEST_F(DownloadFile, ServedFolderSecondRunFetchesOnlyTheCompanion) {
    fs::create_directories(root_ / "served");
    WriteBytes(root_ / "served/kit.zip", kit_);
    server_.ServeFolder("/download/firebird/", root_ / "served");
    const std::string url = Url("/download/firebird/kit.zip");
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(T_Http::DownloadFile(url, target_, nullptr, uwDontUpdate, url + "_crc", "", "", -1), "");
    EXPECT_EQ(server_.Hits("/download/firebird/kit.zip"), 1);
    EXPECT_EQ(server_.Hits("/download/firebird/kit.zip_crc"), 2);
}

TEST_F(DownloadFile, LargeFileWithAShortSocketTimeoutCompletes) {
    // 64 MB in 1 MB pieces with a pause after each: the whole transfer takes
    // far longer than the time-out, no single wait does.
    constexpr size_t kSize = 64u << 20;
    // Each pause is 40 ms, well under the 1000 ms time-out, while 64 pieces take at least 64 × 40
    // = 2560 ms in all. The time-out therefore bounds each wait, not the whole transfer.
    settings_->DownloadTimeoutMs = 1000;
    settings_.Apply();
    server_.Script("/big.bin", HttpScript().PatternSize(kSize).PaceChunk(1u << 20).PaceDelayMs(40));
    server_.Script("/big.bin_crc", HttpScript().Body(PatternCrc(kSize, 1u << 20)));
    const std::string target = root_ / "big.bin";
    EXPECT_EQ(T_Http::DownloadFile(Url("/big.bin"), target, nullptr, uwDontUpdate, Url("/big.bin_crc"), "", "", 0), "");
    EXPECT_EQ(fs::file_size(target), kSize);
    EXPECT_EQ(server_.Hits("/big.bin"), 1);
}

TEST_F(DownloadFile, StalledTransferFailsOnTheSocketTimeout) {
    settings_->DownloadTimeoutMs = 1000;
    settings_.Apply();
    // Stalls 5000 ms against a 1000 ms time-out.
    server_.Script("/stall.bin", HttpScript().Body("late").StallMs(5000));
    const std::string target = root_ / "stall.bin";
    const std::string result = T_Http::DownloadFile(Url("/stall.bin"), target, nullptr, uwUpdate, "", "", "", 0);
    EXPECT_EQ(result.rfind("Ошибка при загрузке файла " + target + " ", 0), 0u) << result;
    EXPECT_EQ(server_.Hits("/stall.bin"), 4) << "four GETs in the one attempt";
    // A failed transfer leaves no target.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(DownloadFile, RedirectLoopEnds) {
    // Each GET follows the loop three times, four requests in all; the 4 × 4 hits below come from
    // four GETs.
    settings_->MaxRedirects = 3;
    settings_.Apply();
    server_.Script("/loop.zip", HttpScript().RedirectTo("/loop.zip"));
    const std::string target = root_ / "loop.zip";
    const std::string result = T_Http::DownloadFile(Url("/loop.zip"), target, nullptr, uwUpdate, "", "", "", 0);
    EXPECT_EQ(result.rfind("Ошибка при загрузке файла " + target + " ", 0), 0u) << result;
    EXPECT_EQ(server_.Hits("/loop.zip"), 4 * 4);
}

TEST_F(DownloadFile, FailuresAfterTheTransferAreNeverSuccess) {
    // A hostile archive: refused whole, nothing written, inside or out.
    const std::string evil = testsupport::WriteArchive(
        root_ / "evil-source.zip",
        {testsupport::FileEntry("ok.txt", "fine"), testsupport::FileEntry("../../escaped.txt", "bad")});
    // The companion matches, so the refusal comes from the unpack, not from the transfer.
    server_.Script("/evil.zip", HttpScript().Body(evil));
    server_.Script("/evil.zip_crc", HttpScript().Body(testsupport::Crc32Text(evil)));
    const std::string target = root_ / "dl/evil.zip";
    std::string result =
        T_Http::DownloadFile(Url("/evil.zip"), target, nullptr, uwDontUpdate, Url("/evil.zip_crc"), "", unpack_, 0);
    EXPECT_EQ(result.rfind("Ошибка при распаковке архива " + target + ": ", 0), 0u) << result;
    EXPECT_FALSE(fs::exists(root_ / "Tovan/escaped.txt"));
    EXPECT_FALSE(fs::exists(root_ / "escaped.txt"));
    // Not even the harmless entry is written: the archive is refused whole.
    EXPECT_FALSE(fs::exists(unpack_ + "/ok.txt"));
    EXPECT_FALSE(fs::exists(target)) << "a kept archive would match next time and never be unpacked";

    // An entry damaged before the checksum was made: the checksum matches, the
    // entry's own does not. Refused whole; fetching again would bring the same bytes.
    const std::string damaged = testsupport::FlipInsideEntry(
        testsupport::WriteArchive(root_ / "stored-source.zip",
                                  {testsupport::FileEntry("firebird.conf", "RemoteServicePort = 3050\n"),
                                   testsupport::FileEntry("fbclient.so", std::string(50000, 'F'))},
                                  "zip", "zip:compression=store"),
        "fbclient.so", 100);
    server_.Script("/damaged.zip", HttpScript().Body(damaged));
    // The companion is made from the damaged bytes, so the whole-file check passes and only the
    // entry's own checksum fails.
    server_.Script("/damaged.zip_crc", HttpScript().Body(testsupport::Crc32Text(damaged)));
    const std::string damagedTarget = root_ / "dl/damaged.zip";
    result = T_Http::DownloadFile(Url("/damaged.zip"), damagedTarget, nullptr, uwDontUpdate, Url("/damaged.zip_crc"),
                                  "", unpack_, -1);
    EXPECT_EQ(result, "Ошибка при распаковке архива " + damagedTarget + ": Error while extracting of file " +
                          "fbclient.so with archive " + damagedTarget + " = архив поврежден");
    // One fetch: the unpack failure is not followed by another download.
    EXPECT_EQ(server_.Hits("/damaged.zip"), 1);
    EXPECT_FALSE(fs::exists(unpack_)) << "the folder the refused unpack made is left";
    EXPECT_FALSE(fs::exists(damagedTarget));

    // The target's folder cannot be made: the worker ends on an exception.
    server_.Script("/kit.zip", HttpScript().Body(kit_));
    server_.Script("/kit.zip_crc", HttpScript().Body(testsupport::Crc32Text(kit_)));
    // A file sits where the target's folder must go, so making that folder fails.
    WriteBytes(root_ / "blocker", "a file where a folder should be");
    result = T_Http::DownloadFile(Url("/kit.zip"), root_ / "blocker/kit.zip", nullptr, uwDontUpdate,
                                  Url("/kit.zip_crc"), "", "", 0);
    // The result reports a load error for that path, not success.
    EXPECT_EQ(result.rfind("Ошибка при загрузке файла " + root_ / "blocker/kit.zip", 0), 0u) << result;

    // A folder in the target's place is kept.
    fs::create_directories(root_ / "dir.zip/inside");
    // A folder occupies the target's name: the write fails, and the folder with its content stays.
    result = T_Http::DownloadFile(Url("/kit.zip"), root_ / "dir.zip", nullptr, uwDontUpdate, Url("/kit.zip_crc"), "",
                                  "", 0);
    EXPECT_EQ(result, "Ошибка при записи файла " + root_ / "dir.zip");
    EXPECT_TRUE(fs::is_directory(root_ / "dir.zip/inside"));
}

TEST_F(DownloadFile, WindowGetsALoadingFrameOnTheMainThread) {
    // Frame calls queued to this thread run only when Pump is called.
    HeadlessMainThread mainThread;
    RecordingFrameHost frame;
    server_.Script("/kit.zip", HttpScript().Body(kit_));
    const std::string result =
        T_Http::DownloadFile(Url("/kit.zip"), target_, &frame, uwUpdate, "", "", "", 0, &mainThread);
    EXPECT_EQ(result, "");
    mainThread.Pump(); // the frame is freed through the queue, possibly after the call returned
    // One frame, created with the file's name in its caption and freed once.
    EXPECT_EQ(frame.events, (std::vector<std::string>{"create Загрузка kit.zip", "free"}));
}

// Two downloads of one target at once: each writes a temporary file of its
// own, so both end with the whole file and neither spoils the other's.
TEST_F(DownloadFile, TwoDownloadsOfOneTargetRunSideBySide) {
    constexpr size_t kSize = 4u << 20;
    // 4 MB in 256 KB pieces with 25 ms pauses: 16 pieces take at least 400 ms, long enough for the
    // two transfers to overlap.
    server_.Script("/kit.zip", HttpScript().PatternSize(kSize).PaceChunk(256u << 10).PaceDelayMs(25));
    server_.Script("/kit.zip_crc", HttpScript().Body(PatternCrc(kSize, 1u << 20)));
    std::string results[2];
    {
        // Leaving this block joins both threads before the results are read.
        std::vector<std::jthread> downloads;
        for (auto& result : results)
            downloads.emplace_back([&] {
                result = T_Http::DownloadFile(Url("/kit.zip"), target_, nullptr, uwDontUpdate, Url("/kit.zip_crc"),
                                              "", "", 0);
            });
    }
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(results[1], "");
    // Each download fetched the file itself.
    EXPECT_EQ(server_.Hits("/kit.zip"), 2);
    EXPECT_EQ(ReadBytes(target_), testsupport::PatternBytes(0, kSize));
    EXPECT_EQ(PartFiles(root_ / "Tovan/Firebird"), std::vector<std::string>{});
}

// A "<file>.part" that some other program made is not the download's to
// write or delete, whether the download succeeds or fails.
TEST_F(DownloadFile, APartFileItDidNotMakeIsLeftAlone) {
    // A .part file named exactly after the target, made before the download starts.
    WriteBytes(target_ + ".part", "not the download's");
    server_.Script("/kit.zip", HttpScript().Body(kit_));
    EXPECT_EQ(T_Http::DownloadFile(Url("/kit.zip"), target_, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_EQ(ReadBytes(target_), kit_);
    EXPECT_NE(T_Http::DownloadFile(Url("/missing.zip"), target_, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_EQ(ReadBytes(target_), kit_) << "a failed download keeps the file in place";
    EXPECT_EQ(ReadBytes(target_ + ".part"), "not the download's");
}

// What a killed transfer left is removed by the next download of that
// target; a file that a live transfer holds, or one made only just now, stays.
TEST_F(DownloadFile, LeftoversOfDeadTransfersGoLiveOnesStay) {
    // Leftovers are named target.<16 hex digits>.part. The other file shares dead's digits but
    // belongs to another target.
    const std::string dead = target_ + ".0123456789abcdef.part";
    const std::string held = target_ + ".fedcba9876543210.part";
    const std::string young = target_ + ".00000000000000aa.part";
    const std::string other = root_ / "Tovan/Firebird/other.zip.0123456789abcdef.part";
    for (const auto& f : {dead, held, young, other})
        WriteBytes(f, "left");
    // Aged one hour (1/24 of a day); young keeps its fresh time and so stays.
    for (const auto& f : {dead, held, other})
        testsupport::SetAgeDays(f, 1.0 / 24);
    // A helper process holds a lock on held while the download runs.
    auto holder = testsupport::HelperProcess::Helper("flock", {held});
    ASSERT_TRUE(holder.WaitReady());
    server_.Script("/kit.zip", HttpScript().Body(kit_));
    EXPECT_EQ(T_Http::DownloadFile(Url("/kit.zip"), target_, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_EQ(ReadBytes(target_), kit_);
    EXPECT_FALSE(fs::exists(dead));
    for (const auto& f : {held, young, other})
        EXPECT_TRUE(fs::exists(f)) << f;
    const auto lines = LogTexts();
    const std::string removed = "Info: TDownloadPart.RemoveLeftovers: удалён файл прерванной загрузки " + dead;
    // The removal is logged with the removed path.
    EXPECT_NE(std::find(lines.begin(), lines.end(), removed), lines.end());
}

// The frame's "X" stops a transfer that would take a minute: the temporary
// file goes, nothing takes the target's name, the text says why, and the
// download is not tried again.
TEST_F(DownloadFile, CancelFromTheFrameStopsTheTransfer) {
    HeadlessMainThread mainThread;
    RecordingFrameHost frame;
    // The frame asks to cancel as soon as data arrives.
    frame.cancelOnData = true;
    // 64 MB in 256 KB pieces with 250 ms pauses takes at least 256 × 0.25 = 64 s, so finishing
    // under 30 s shows the transfer stopped early.
    server_.Script("/kit.zip", HttpScript().PatternSize(64u << 20).PaceChunk(256u << 10).PaceDelayMs(250));
    const auto start = std::chrono::steady_clock::now();
    const std::string result =
        T_Http::DownloadFile(Url("/kit.zip"), target_, &frame, uwUpdate, "", "", "", 3, &mainThread);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(result, "Загрузка файла " + target_ + " отменена пользователем");
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_EQ(PartFiles(root_ / "Tovan/Firebird"), std::vector<std::string>{});
    // qty 3 was passed, yet there is one hit: a cancelled download is not retried.
    EXPECT_EQ(server_.Hits("/kit.zip"), 1);
    mainThread.Pump();
    EXPECT_EQ(frame.events, (std::vector<std::string>{"create Загрузка kit.zip", "free"}));
}

// Downloads stream to disk: the bound of answers kept in memory does not apply.
TEST_F(DownloadFile, FilesAreNotBoundedLikeAnswersInMemory) {
    // A low bound on answers kept in memory; the file still arrives whole.
    settings_->MaxAnswerBytes = 1000;
    settings_.Apply();
    server_.Script("/kit.zip", HttpScript().Body(kit_));
    EXPECT_EQ(T_Http::DownloadFile(Url("/kit.zip"), target_, nullptr, uwUpdate, "", "", "", 0), "");
    EXPECT_EQ(ReadBytes(target_), kit_);
}
