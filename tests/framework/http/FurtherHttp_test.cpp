// The further HTTP functions against the loopback servers: the download with
// a frame, fetching a missing or too small file, the address and media
// checks, and the portal's tasks and messages.
#include "framework/http/T_Http.h"
#include "framework/steps/HeadlessMainThread.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/framework/http/RecordingFrameHost.h"
#include "tests/support/TestHttpServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using testsupport::HttpScript;
using testsupport::ReadBytes;
using testsupport::TestHttpServer;
using testsupport::WriteBytes;

namespace {

// Has is true only when a captured line equals the text exactly. A log check therefore fails if
// the message differs by even a character or appears only inside a longer line.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Count gives how many captured lines equal the text exactly. It is used where each retry must
// write the same message, so the total must match the number of attempts.
long Count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

} // namespace

// Each test gets its own loopback server in server_ and a held port in closed_. A request to
// closed_ is refused at once, which is how the tests produce "no answer at all".
class FurtherHttp : public HttpFixture {
protected:
    // Url appends the path to the server's base address. Local appends the name to
    // layout_.programDir by plain string concatenation.
    std::string Url(const std::string& path) const { return server_.Url() + path; }
    std::string Local(const std::string& name) const { return layout_.programDir + name; }
    // ClosedUrl ends with the port and no slash, so callers add a path that begins with "/".
    std::string ClosedUrl() const { return "http://127.0.0.1:" + std::to_string(closed_.port()); }

    TestHttpServer server_;
    testsupport::ClosedLoopbackPort closed_;
};

TEST_F(FurtherHttp, NeedWebFileFetchesOnlyAMissingOrTooSmallFile) {
    // kIncorrect is the size bound passed to NeedWebFile. Per the cases, a file of exactly 10
    // bytes is fetched again, while one of 11 bytes is kept and the server is never asked.
    constexpr int64_t kIncorrect = 10;
    struct Case {
        const char* what;
        std::optional<std::string> existing;
        bool result;
        int hits;
        std::string after;
    };
    // Each case gives the file's starting content (nullopt means no file), the expected return
    // value, the server hits, and the file's content afterwards.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, true, 1, "fresh"},
        {"exactly IncorrectFileSize bytes: fetched again", std::string(kIncorrect, 'x'), true, 1, "fresh"},
        {"one byte more: nothing asked", std::string(kIncorrect + 1, 'x'), false, 0, std::string(kIncorrect + 1, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case keeps one case's hit count out of the next.
        TestHttpServer server;
        server.Script("/files/conf.ini", HttpScript().Body("fresh"));
        // The file is removed first so the "missing" case starts with no file, whatever an earlier
        // case wrote.
        fs::remove(Local("conf.ini"));
        if (c.existing)
            WriteBytes(Local("conf.ini"), *c.existing);
        // The base URL ends in "/files/" and the name is appended to it, so the request arrives at
        // "/files/conf.ini".
        EXPECT_EQ(T_Http::NeedWebFile("conf.ini", server.Url() + "/files/", kIncorrect), c.result);
        EXPECT_EQ(server.Hits("/files/conf.ini"), c.hits);
        EXPECT_EQ(ReadBytes(Local("conf.ini")), c.after);
    }
}

// Nothing is scripted on server_, so the first call gets a 404. It still returns true and writes
// no file. The refused connection in the second call returns false, and its log line shows
// Result=False with code 0.
TEST_F(FurtherHttp, NeedWebFileWritesNothingButAFile) {
    // 404: nothing written, the exchange completed.
    EXPECT_TRUE(T_Http::NeedWebFile("conf.ini", Url("/files/"), 10));
    EXPECT_FALSE(fs::exists(Local("conf.ini")));
    EXPECT_TRUE(Has(LogTexts(), "Не удалось скачать conf.ini. Result=True; ResultCode=404"));
    // No answer at all.
    EXPECT_FALSE(T_Http::NeedWebFile("conf.ini", ClosedUrl() + "/files/", 10));
    EXPECT_TRUE(Has(LogTexts(), "Не удалось скачать conf.ini. Result=False; ResultCode=0"));
    // Checked after both failures, so neither the 404 nor the refused connection leaves anything
    // in the program folder that PartFiles reports.
    EXPECT_EQ(PartFiles(layout_.programDir), std::vector<std::string>{});
}

// The second call gets a 500 and still returns true. The earlier "PDF" content stays, and the
// failure appears only as a log line naming the URL.
TEST_F(FurtherHttp, NeedWebFileSimpleKeepsTheFileOnAnErrorAnswer) {
    server_.Script("/doc.pdf", HttpScript().Body("PDF"));
    server_.Script("/broken.pdf", HttpScript().Status(500).Body("error page"));
    EXPECT_TRUE(T_Http::NeedWebFileSimple("doc.pdf", Url("/doc.pdf")));
    EXPECT_EQ(ReadBytes(Local("doc.pdf")), "PDF") << "a relative name is in the program folder";
    EXPECT_TRUE(T_Http::NeedWebFileSimple("doc.pdf", Url("/broken.pdf")));
    EXPECT_EQ(ReadBytes(Local("doc.pdf")), "PDF");
    EXPECT_TRUE(Has(LogTexts(),
                    "Не удалось скачать doc.pdf, по ссылкен " + Url("/broken.pdf") + ". Result=True; ResultCode=500"));
    // Unlike the engine's requests, this download carries no "rn=" parameter, so its query is
    // empty.
    EXPECT_EQ(server_.Requests("/doc.pdf").at(0).query, "") << "no random parameter";
}

// The file came but cannot take its name (a folder holds it): that is no
// success, for either function.
TEST_F(FurtherHttp, AFileThatCannotBePutInPlaceIsAFailure) {
    // Both downloads are served the same "fresh" body. The only thing that can fail is putting the
    // file in place.
    server_.Script("/files/conf.ini", HttpScript().Body("fresh"));
    // Creating "conf.ini/kept" makes the target name a non-empty folder, so the downloaded file
    // cannot take that name.
    fs::create_directories(Local("conf.ini/kept"));
    fs::create_directories(Local("doc.pdf/kept"));
    EXPECT_FALSE(T_Http::NeedWebFile("conf.ini", Url("/files/"), 10));
    EXPECT_FALSE(T_Http::NeedWebFileSimple("doc.pdf", Url("/files/conf.ini")));
    // Two hits show that both calls did receive the body, so the failure happens after the
    // download, at the placing step.
    EXPECT_EQ(server_.Hits("/files/conf.ini"), 2);
    EXPECT_TRUE(fs::is_directory(Local("conf.ini/kept")));
    EXPECT_TRUE(fs::is_directory(Local("doc.pdf/kept")));
    const auto lines = LogTexts();
    // The expected text embeds the system's message for std::errc::is_a_directory, so it matches
    // whatever the C library reports on this platform.
    const std::string folder = "это папка (" + std::make_error_code(std::errc::is_a_directory).message() + ")";
    EXPECT_TRUE(Has(lines, "Error: T_Http.NeedWebFile: " + Local("conf.ini") + ": " + folder));
    EXPECT_TRUE(Has(lines, "Error: T_Http.NeedWebFileSimple: " + Local("doc.pdf") + ": " + folder));
    // Neither placing failure may leave anything behind that PartFiles reports.
    EXPECT_EQ(PartFiles(layout_.programDir), std::vector<std::string>{});
}

TEST_F(FurtherHttp, CheckMediaFileAsksForTheHeadOnly) {
    // The 100000-byte body is never needed: only the head is asked for.
    server_.Script("/movie.mp4", HttpScript().Body(std::string(100000, 'm')));
    EXPECT_TRUE(T_Http::CheckMediaFile(Url("/movie.mp4")));
    // A 404 and a refused connection both give false.
    EXPECT_FALSE(T_Http::CheckMediaFile(Url("/none.mp4")));
    EXPECT_FALSE(T_Http::CheckMediaFile(ClosedUrl() + "/movie.mp4"));
    // Only one request reaches /movie.mp4, because the refused call went to the closed port. It
    // must be a HEAD with no query.
    const auto seen = server_.Requests("/movie.mp4");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "HEAD");
    EXPECT_EQ(seen[0].query, "");
}

TEST_F(FurtherHttp, WebsiteAccessibility) {
    struct Case {
        const char* what;
        HttpScript script;
        int attemptsMax;
        bool accessible;
        int hits;
    };
    // A failed case costs attemptsMax + 1 hits: 500 with 2 gives 3 hits, and 404 with 1 gives 2.
    // An attemptsMax of 0 still makes one attempt. Both 302 and 403 count as accessible on the
    // first hit.
    const std::vector<Case> cases = {
        {"200", HttpScript().Body("ok"), 3, true, 1},
        {"302", HttpScript().RedirectTo("/elsewhere"), 3, true, 1},
        {"403", HttpScript().Status(403), 3, true, 1},
        {"500 is retried", HttpScript().Status(500), 2, false, 3},
        {"AAttemptsMax 0 makes one attempt", HttpScript().Status(500), 0, false, 1},
        {"a failure, then an answer", HttpScript().Body("ok").FailTimes(1), 3, true, 2},
        {"404", HttpScript().Status(404), 1, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestHttpServer server;
        server.Script("/site", c.script);
        // pauses_ is cleared so Pauses() holds only this case's waits.
        pauses_.clear();
        EXPECT_EQ(T_Http::IsWebsiteAccessible(server.Url() + "/site", 2000, {"X-Probe: 1"}, swNoLog, c.attemptsMax),
                  c.accessible);
        EXPECT_EQ(server.Hits("/site"), c.hits);
        // Each pair of consecutive attempts has one pause of 100 between them, so hits - 1 pauses
        // in all.
        EXPECT_EQ(Pauses(), std::vector<int>(static_cast<size_t>(c.hits - 1), 100));
        // The caller's "X-Probe" header is passed on, "Cache-Control: no-cache" is added, and the
        // query begins with a fresh "rn=".
        const auto seen = server.Requests("/site").at(0);
        EXPECT_EQ(seen.headers.find("X-Probe")->second, "1");
        EXPECT_EQ(seen.headers.find("Cache-Control")->second, "no-cache");
        EXPECT_EQ(seen.query.rfind("rn=", 0), 0u);
    }
    // Every case ran with swNoLog, so nothing may be logged across the whole table.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(FurtherHttp, WebsiteAccessibilityLogsAndKeepsTheCertificateRule) {
    server_.Script("/site", HttpScript().Status(500));
    const std::string url = Url("/site");
    // With swWriteLog, zero retries and a 500 answer, exactly three lines appear, in this order.
    EXPECT_FALSE(T_Http::IsWebsiteAccessible(url, 2000, {}, swWriteLog, 0));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Посылаем запрос проверки доступности на адрес " + url,
                                                    "Получили ответ на этот запрос", "Не получили эту строку"}));

    // The product's name on a chain without an accepted issuer: refused.
    const std::string host = "site.tovan.test";
    // The empty chain and the false argument make a certificate whose name matches but whose
    // issuer is not accepted.
    TestHttpServer secure("127.0.0.1", pki_.Leaf(host, {host}, false), {});
    secure.Script("/site", HttpScript().Body("ok"));
    // MapHost sends the name to the secure server's port. Apply must follow, or the mapping does
    // not take effect for the call.
    settings_.MapHost(host, secure.Port());
    settings_.Apply();
    EXPECT_FALSE(T_Http::IsWebsiteAccessible(secure.Url(host) + "/site", 2000, {}, swNoLog, 1));
    // Zero hits shows the refusal happens at the certificate, before any HTTP request is read.
    EXPECT_EQ(secure.Hits("/site"), 0);
}

TEST_F(FurtherHttp, DownloadFileFromVokPutsOnlyAFileInPlace) {
    HeadlessMainThread mainThread;
    RecordingFrameHost frame;
    server_.Script("/files/мой отчёт.bin", HttpScript().Body("report"));
    const std::string target = Local("report.bin");
    // The path holds Cyrillic letters and a space and already has a query. It is sent
    // percent-encoded, the query is kept, and "&rn=" is added after it.
    EXPECT_TRUE(T_Http::DownloadFileFromVok(Url("/files/мой отчёт.bin?v=1&x=2"), target, &frame, &mainThread));
    EXPECT_EQ(ReadBytes(target), "report");
    const auto seen = server_.Requests("/files/мой отчёт.bin");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target.rfind("/files/%D0%BC%D0%BE%D0%B9%20%D0%BE%D1%82%D1%87%D1%91%D1%82.bin?v=1&x=2&rn=", 0),
              0u)
        << seen[0].target;
    // The frame events are read only after Pump runs what the download handed to the main thread.
    mainThread.Pump();
    EXPECT_EQ(frame.events, (std::vector<std::string>{"create Загрузка report.bin", "free"}));
    const auto lines = LogTexts();
    // The log must hold no "Loading frame free" line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Loading frame free"), 0) << "the update's line only";

    struct Case {
        const char* what;
        std::string url;
        std::string error; // the start of the exception's text
    };
    // These calls pass no frame and expect a runtime_error whose text begins with the given
    // prefix. A 404 page is not accepted as the file.
    const std::vector<Case> cases = {
        {"an error page is no file", Url("/missing.bin"), "Файл не закачался: сервер ответил 404 Not Found"},
        {"no answer", ClosedUrl() + "/report.bin", "Файл не закачался "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            T_Http::DownloadFileFromVok(c.url, target, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
        // After each failure, the "report" file from the first download is still in place.
        EXPECT_EQ(ReadBytes(target), "report") << "the file in place stays";
    }
    EXPECT_EQ(PartFiles(layout_.programDir), std::vector<std::string>{});

    // A target that cannot be written ends the wait with a failure.
    fs::create_directories(Local("busy.bin"));
    try {
        T_Http::DownloadFileFromVok(Url("/files/мой отчёт.bin"), Local("busy.bin"), nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Файл не закачался: файл " + Local("busy.bin") + " занят или недоступен для записи");
    }
    // The hit count is still 1 from the first download, so the unwritable target is detected
    // before any request is sent.
    EXPECT_EQ(server_.Hits("/files/мой отчёт.bin"), 1);
}

// The portal server presents a leaf with its intermediate, unlike the refused server above, so its
// TLS handshake is accepted. SetUp maps the host, points PortalUrl at it, then applies the
// settings.
class PortalHttp : public FurtherHttp {
protected:
    void SetUp() override {
        FurtherHttp::SetUp();
        settings_.MapHost(kHost, portal_.Port());
        settings_->PortalUrl = portal_.Url(kHost);
        settings_.Apply();
    }
    static constexpr const char* kTasks = "/services/add_task_agent_inactive.php";
    static constexpr const char* kHost = "portal.tovan.test";
    // This member is built after the base fixture's members, so pki_ is ready when it is
    // initialised.
    TestHttpServer portal_{"127.0.0.1", pki_.Leaf(kHost, {kHost}), {&pki_.Intermediate()}};
};

TEST_F(PortalHttp, TaskTextsTravelInTheQuery) {
    // The body's spaces and CRLF are trimmed, so the returned id is "4711".
    portal_.Script(kTasks, HttpScript().Body("  4711\r\n"));
    EXPECT_EQ(T_Http::MakeTaskInBitrix("Сбой", "строка 1\r\nстрока 2", "[b]1[/b]\r\n2", "77"), "4711");
    const auto seen = portal_.Requests(kTasks);
    ASSERT_EQ(seen.size(), 1u);
    // The server-decoded query keeps the CRLF in description, while description_bbcode has each
    // CRLF replaced by "<br />". The parameters arrive in this order.
    EXPECT_EQ(seen[0].query,
              "description=строка 1\r\nстрока 2&description_bbcode=[b]1[/b]<br />2&title=Сбой&to_chat_id=77");
    // On the wire the CRLF is %0D%0A, and the bbcode brackets, slash and spaces are all
    // percent-encoded.
    EXPECT_NE(seen[0].target.find("&description=%D1%81%D1%82%D1%80%D0%BE%D0%BA%D0%B0%201%0D%0A%D1%81"),
              std::string::npos)
        << seen[0].target;
    EXPECT_NE(seen[0].target.find("&description_bbcode=%5Bb%5D1%5B%2Fb%5D%3Cbr%20%2F%3E2&"), std::string::npos)
        << seen[0].target;
    // The logged URL is the portal base plus the encoded target, exactly as it was sent.
    const std::string url = portal_.Url(kHost) + seen[0].target;
    EXPECT_TRUE(Has(LogTexts(), "Посылаем запрос " + url));

    portal_.Script(kTasks, HttpScript().Body("1"));
    // An empty chat id leaves out the to_chat_id parameter entirely.
    EXPECT_EQ(T_Http::MakeTaskInBitrix("t", "d", "b", ""), "1");
    EXPECT_EQ(portal_.Requests(kTasks).back().query.find("to_chat_id"), std::string::npos);
}

TEST_F(PortalHttp, TaskAnswersThatSayNothingAreAskedAgain) {
    // The first two answers are 200 but say nothing. They are treated as failures: three hits and
    // two pauses of 100.
    portal_.Script(kTasks, HttpScript().Body("5").FailTimes(2).FailStatus(200));
    EXPECT_EQ(T_Http::MakeTaskInBitrix("t", "d", "b", ""), "5");
    EXPECT_EQ(portal_.Hits(kTasks), 3) << "two empty answers";
    EXPECT_EQ(Pauses(), (std::vector<int>{100, 100}));

    pauses_.clear();
    // Every answer is a 500. There are six attempts, with five pauses between them, and one error
    // line per attempt. The result is an empty string.
    portal_.Script(kTasks, HttpScript().Status(500));
    EXPECT_EQ(T_Http::MakeTaskInBitrix("t", "d", "b", ""), "");
    EXPECT_EQ(portal_.Hits(kTasks), 3 + 6);
    EXPECT_EQ(Pauses().size(), 5u);
    EXPECT_EQ(Count(LogTexts(), "Error: T_Http.MakeTaskInBitrix: Ошибка выполнения скрипта "
                                "add_task_agent_inactive.php; ResultCode=500"),
              6);

    // With the portal unreachable, the call returns an empty string and logs the repeat message
    // once for each of six attempts.
    settings_->PortalUrl = ClosedUrl();
    settings_.Apply();
    EXPECT_EQ(T_Http::MakeTaskInBitrix("t", "d", "b", ""), "");
    EXPECT_EQ(Count(LogTexts(), "Error: T_Http.MakeTaskInBitrix: Будем повторно делать запрос"), 6);
}

TEST_F(PortalHttp, MessageCountsOnlyAsWrittenSuccess) {
    const std::string url = portal_.Url(kHost) + "/rest/message";
    portal_.Script("/rest/message", HttpScript().Body("Success"));
    // A body of "Success" is not a success. All five attempts are made without pauses, and each
    // raw answer is logged. The message goes in the request body.
    EXPECT_FALSE(T_Http::SendInBitrix(url, "Привет"));
    EXPECT_EQ(portal_.Hits("/rest/message"), 5);
    EXPECT_TRUE(Pauses().empty());
    EXPECT_EQ(Count(LogTexts(), "Success"), 5);
    EXPECT_EQ(portal_.Requests("/rest/message").at(0).body, "Привет");

    // " success\n" passes after one failure while "Success" failed, so the body is compared
    // case-sensitively after trimming.
    portal_.Script("/rest/message", HttpScript().Body(" success\n").FailTimes(1));
    EXPECT_TRUE(T_Http::SendInBitrix(url, "Привет"));
    EXPECT_EQ(portal_.Hits("/rest/message"), 5 + 2);
    EXPECT_TRUE(Has(LogTexts(), "Отправка в Б24 прошла успешно"));

    const std::string closed = ClosedUrl() + "/rest/message";
    EXPECT_FALSE(T_Http::SendInBitrix(closed, "x"));
    const auto lines = LogTexts();
    // The failure line begins with the URL and ECONNREFUSED's number followed by "-". Only that
    // prefix is compared.
    const std::string failure =
        "Отправка в Б24 на адрес " + closed + " прошла неудачно: " + std::to_string(ECONNREFUSED) + "-";
    EXPECT_EQ(lines.back().rfind(failure, 0), 0u) << lines.back();
}
