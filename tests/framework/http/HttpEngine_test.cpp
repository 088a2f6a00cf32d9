// The request engine and the plain GET engine against the loopback server:
// attempts and their pauses, accepted codes, default headers, compressed
// bodies both ways, redirects, and the log lines.
#include "framework/http/T_Http.h"
#include "framework/http/ZlibCodec.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/TestHttpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <zlib.h>

using testsupport::HttpScript;
using testsupport::TestHttpServer;

namespace {

// Header returns "" when the header is absent, so absent and empty read the same. CountHeader is
// the way to tell duplicates apart.
std::string Header(const testsupport::SeenRequest& r, const std::string& name) {
    const auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string() : it->second;
}

size_t CountHeader(const testsupport::SeenRequest& r, const std::string& name) { return r.headers.count(name); }

// gzip of `size` zero bytes, made a piece at a time: a small body that
// decodes to a large one.
std::string GzipOfZeros(size_t size) {
    // windowBits 31 (15 + 16) selects the gzip wrapper. The same 1 MiB of zeros is fed again and
    // again until size bytes have gone in, with Z_FINISH on the last piece.
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(size_t{1} << 20, '\0');
    std::string out;
    char buf[65536];
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(zeros.size(), size - done);
        done += n;
        zs.next_in = reinterpret_cast<Bytef*>(zeros.data());
        zs.avail_in = static_cast<uInt>(n);
        // Output is drained while deflate fills the whole buffer, since a full buffer may mean
        // more output is pending.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf);
            zs.avail_out = sizeof buf;
            deflate(&zs, done == size ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

// SaysTooLarge matches the size-limit message anywhere in the exception text.
bool SaysTooLarge(const std::exception& e) {
    return std::string(e.what()).find("Ответ сервера превышает допустимый размер") != std::string::npos;
}

} // namespace

// The closed port of the tests stays closed while they run in parallel: no
// other server can take it, and connecting to it is refused at once.
TEST(ClosedLoopbackPort, IsRefusedAndCannotBeTakenWhileHeld) {
    const testsupport::ClosedLoopbackPort closed;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(closed.port()));
    const platform::UniqueFd other(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(other);
    // While closed is held, binding another socket to its port fails with EADDRINUSE.
    EXPECT_NE(::bind(other.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(errno, EADDRINUSE);
    const platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Connecting to the held port is refused at once with ECONNREFUSED.
    EXPECT_NE(::connect(client.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
}

class HttpEngine : public HttpFixture {
protected:
    TestHttpServer server_;
    std::string Url(const std::string& path) const { return server_.Url() + path; }
};

TEST_F(HttpEngine, NothingAnsweringGivesStatusZeroAfterFiveAttemptsAndFourPauses) {
    const testsupport::ClosedLoopbackPort closed;
    const std::string url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/x";
    // The default attempt count is used here: five attempts with four pauses of 100, and status 0
    // with an empty body.
    const TResponsePtr r = T_Http::ReadResponse(url, 1000, {}, swWriteLog);
    EXPECT_EQ(r->StatusCode, 0);
    EXPECT_EQ(r->ContentBytes(), "");
    EXPECT_EQ(Pauses(), (std::vector<int>{100, 100, 100, 100}));
    const auto lines = LogTexts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Посылаем запрос узнать строку " + url), 5);
    // The third attempt looks the host up afresh; both resolvers fail as well.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GetIPFromDNSName URL=" + url + ", IPCnt=1"), 1);
    // Seven lines begin with the error prefix: one for each of the five attempts, plus two.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Ошибка при получении этой строки ", 0) == 0; }),
              5 + 2);
}

TEST_F(HttpEngine, AttemptsFollowQtyRepeat) {
    // Each pair is the repeat value and the expected attempts: -1 means the default of 5, while 0
    // and -2 both mean 1.
    const std::vector<std::pair<int, int>> cases = {{-1, 5}, {1, 1}, {0, 1}, {-2, 1}, {3, 3}};
    for (const auto& [qty, attempts] : cases) {
        const std::string path = "/busy" + std::to_string(qty);
        server_.Script(path, HttpScript().FailTimes(100));
        pauses_.clear();
        const TResponsePtr r = T_Http::ReadResponse(Url(path), 2000, {}, swNoLog, htSBB, qty);
        EXPECT_EQ(server_.Hits(path), attempts) << qty;
        EXPECT_EQ(Pauses().size(), static_cast<size_t>(attempts - 1)) << qty;
        // FailTimes answers with 503, and that last answer is returned rather than an empty one.
        EXPECT_EQ(r->StatusCode, 503) << "the last answer is kept";
    }
}

TEST_F(HttpEngine, RetriesUntilAnAttemptSucceeds) {
    server_.Script("/flaky", HttpScript().Body("ok").FailTimes(2));
    const TResponsePtr r = T_Http::ReadResponse(Url("/flaky"), 2000);
    EXPECT_EQ(r->StatusCode, 200);
    EXPECT_EQ(r->ContentAsString(), "ok");
    EXPECT_EQ(server_.Hits("/flaky"), 3);
    EXPECT_EQ(Pauses().size(), 2u);
    // Every attempt carries its own cache-busting number.
    for (const auto& seen : server_.Requests("/flaky"))
        EXPECT_EQ(seen.query.rfind("rn=", 0), 0u) << seen.query;
}

TEST_F(HttpEngine, AcceptedCodesEndTheLoop) {
    server_.Script("/missing", HttpScript().Status(404).Body("gone"));
    server_.Script("/nocontent", HttpScript().Status(204));
    // The accepted list makes a 404 end the loop after one hit. Without the list, the 204 is
    // retried on both attempts.
    const TResponsePtr a = T_Http::ReadResponse(Url("/missing"), {200, 404}, 2000);
    EXPECT_EQ(a->StatusCode, 404);
    EXPECT_EQ(a->StatusText, "Not Found");
    EXPECT_EQ(server_.Hits("/missing"), 1);
    const TResponsePtr b = T_Http::ReadResponse(Url("/nocontent"), 2000, {}, swNoLog, htSBB, 2);
    EXPECT_EQ(b->StatusCode, 204);
    EXPECT_EQ(server_.Hits("/nocontent"), 2) << "without accepted codes only 200 succeeds";
}

TEST_F(HttpEngine, DefaultHeadersAreAddedOnlyWhenMissing) {
    server_.Script("/h", HttpScript().Body("x"));
    T_Http::ReadResponse(Url("/h"), 2000, {"X-Test: 1"});
    // A caller's Cache-Control replaces the default one instead of being joined by it.
    T_Http::ReadResponse(Url("/h"), 2000, {"Cache-Control: max-age=5"});
    // A POST without a Content-Type gets the form-urlencoded default. The given JSON type is kept,
    // and only once.
    T_Http::ReadResponseByPOST(Url("/h"), "a=1", 2000);
    T_Http::ReadResponseByPOST(Url("/h"), "{}", 2000, {"Content-Type: application/json"});
    const auto seen = server_.Requests("/h");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(Header(seen[0], "Cache-Control"), "no-cache");
    EXPECT_EQ(Header(seen[0], "X-Test"), "1");
    EXPECT_EQ(CountHeader(seen[1], "Cache-Control"), 1u);
    EXPECT_EQ(Header(seen[1], "Cache-Control"), "max-age=5");
    EXPECT_EQ(seen[2].method, "POST");
    EXPECT_EQ(Header(seen[2], "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[2].body, "a=1");
    EXPECT_EQ(CountHeader(seen[3], "Content-Type"), 1u);
    EXPECT_EQ(Header(seen[3], "Content-Type"), "application/json");
    EXPECT_EQ(CountHeader(seen[0], "ReplaceHost"), 0u);
}

TEST_F(HttpEngine, PostBodiesAreDeflatedOnlyForTheExactHeaderValue) {
    server_.Script("/post", HttpScript().Body("ok"));
    const std::string data = "name=Конвертор&" + std::string(3000, 'z');
    struct Case {
        std::string encoding;
        bool deflated;
    };
    // "  deflate  " is deflated, so the value is trimmed before it is compared. "Deflate" is sent
    // as it is, so the comparison is case-sensitive.
    for (const Case& c : {Case{"  deflate  ", true}, Case{"Deflate", false}}) {
        T_Request r;
        r.Request = "POST";
        r.URL = Url("/post");
        r.Timeout = 2000;
        r.Data = data;
        r.Headers.Add("Content-Encoding: " + c.encoding);
        T_Http::DoRequest(r, nullptr, 1);
    }
    // The server library inflates a "deflate" body itself; it arrives intact
    // only if the engine sent real zlib data.
    const auto seen = server_.Requests("/post");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].body, data);
    EXPECT_EQ(seen[1].body, data) << "sent as it is";
    EXPECT_EQ(Header(seen[1], "Content-Encoding"), "Deflate");

    // A body stream goes as it is, from its start.
    std::stringstream stream("streamed body");
    // The stream is moved to position 4, yet the whole text arrives, so the engine sends it from
    // position 0.
    stream.seekg(4);
    T_Http::ReadResponseByPOSTSendStream(Url("/post"), stream, 2000);
    EXPECT_EQ(server_.Requests("/post").back().body, "streamed body");
}

TEST_F(HttpEngine, CompressedAnswersAreDecoded) {
    const std::string text = "ответ сервера " + std::string(2000, 'q');
    struct Case {
        const char* path;
        HttpScript::Encoding encoding;
        std::string name;
    };
    // Gzip is recognised under its default name, as "x-gzip", and as the first entry of a list,
    // and deflate under its default name.
    const std::vector<Case> cases = {
        {"/gzip", HttpScript::Encoding::Gzip, ""},
        {"/xgzip", HttpScript::Encoding::Gzip, "x-gzip"},
        {"/both", HttpScript::Encoding::Gzip, "gzip, deflate"},
        {"/deflate", HttpScript::Encoding::Deflate, ""},
    };
    for (const auto& c : cases) {
        server_.Script(c.path, HttpScript().Body(text).Encode(c.encoding).ContentEncodingName(c.name));
        EXPECT_EQ(T_Http::ReadText(Url(c.path), 2000), text) << c.path;
    }
    // A body that claims gzip but is not gzip throws ZlibError to the caller.
    server_.Script("/corrupt", HttpScript().Body("not gzip at all").Headers(std::vector<std::pair<std::string, std::string>>{{"Content-Encoding", "gzip"}}));
    EXPECT_THROW(T_Http::ReadResponse(Url("/corrupt"), 2000), ZlibError) << "a corrupt body reaches the caller";
}

// Half a megabyte of gzip that decodes to 512 MB: decoding stops at the
// bound with a clear error, and the request is not tried again.
TEST_F(HttpEngine, CompressedAnswerIsDecodedOnlyUpToTheBound) {
    const std::string bomb = GzipOfZeros(size_t{512} << 20);
    // The 512 MiB of zeros compresses to under 1 MiB.
    ASSERT_LT(bomb.size(), size_t{1} << 20);
    server_.Script("/bomb", HttpScript().Body(bomb).Headers({{"Content-Encoding", "gzip"}}));
    try {
        const TResponsePtr r = T_Http::ReadResponse(Url("/bomb"), 5000);
        ADD_FAILURE() << "decoded without a bound: " << r->ContentBytes().size() << " bytes";
    } catch (const std::exception& e) {
        EXPECT_TRUE(SaysTooLarge(e)) << e.what();
    }
    // A single hit shows the size error ends the request with no retry.
    EXPECT_EQ(server_.Hits("/bomb"), 1);
}

TEST_F(HttpEngine, PlainAnswersPastTheBoundAreRefused) {
    // MaxAnswerBytes is 1000. Exactly 1000 bytes fit. 5000 plain bytes are refused, and so are
    // 1001 bytes, which are refused even though deflated.
    settings_->MaxAnswerBytes = 1000;
    settings_.Apply();
    server_.Script("/fits", HttpScript().Body(std::string(1000, 'y')));
    server_.Script("/big", HttpScript().Body(std::string(5000, 'x')));
    server_.Script("/deflated", HttpScript().Body(std::string(1001, 'z')).Encode(HttpScript::Encoding::Deflate));
    EXPECT_EQ(T_Http::ReadText(Url("/fits"), 2000), std::string(1000, 'y'));
    for (const char* path : {"/big", "/deflated"}) {
        try {
            T_Http::ReadText(Url(path), 2000);
            ADD_FAILURE() << path << " was read whole";
        } catch (const std::exception& e) {
            EXPECT_TRUE(SaysTooLarge(e)) << path << ": " << e.what();
        }
        EXPECT_EQ(server_.Hits(path), 1) << path;
    }
    // DoRequestSynapse with three attempts gives up after one more hit and returns an empty
    // string.
    EXPECT_EQ(T_Http::DoRequestSynapse(Url("/big"), 2000, {}, swNoLog, 3), "");
    EXPECT_EQ(server_.Hits("/big"), 2) << "the plain engine gives up at once too";
}

TEST_F(HttpEngine, ReadTextTrimsAndReturnsWhateverTheLastAnswerWas) {
    server_.Script("/text", HttpScript().Body("  12345\r\n"));
    server_.Script("/error", HttpScript().Status(500).Body("failure page"));
    // ReadText trims its result. On a 500 it still returns the body. ReadTextByPost and ReadStream
    // return the body untrimmed.
    EXPECT_EQ(T_Http::ReadText(Url("/text"), 2000), "12345");
    EXPECT_EQ(T_Http::ReadText(Url("/error"), 2000, {}, swNoLog, htSBB, 1), "failure page");
    EXPECT_EQ(T_Http::ReadTextByPost(Url("/text"), "q", 2000), "  12345\r\n");
    const auto stream = T_Http::ReadStream(Url("/text"), 2000);
    EXPECT_EQ(stream->str(), "  12345\r\n");
}

TEST_F(HttpEngine, LoggedRequestWritesItsLines) {
    server_.Script("/a", HttpScript().Body("x"));
    server_.Script("/b", HttpScript().Status(500));
    T_Http::ReadResponse(Url("/a"), 2000, {}, swWriteLog, htSBB, 1);
    T_Http::ReadResponse(Url("/b"), 2000, {}, swWriteLog, htSBB, 1);
    // A successful logged request writes two lines and a failed one three. The swNoLog call adds
    // nothing.
    T_Http::ReadResponse(Url("/a"), 2000, {}, swNoLog, htSBB, 1);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Посылаем запрос узнать строку " + Url("/a"),
                                                    "Получили ответ на этот запрос",
                                                    "Посылаем запрос узнать строку " + Url("/b"),
                                                    "Получили ответ на этот запрос", "Не получили эту строку"}));
}

TEST_F(HttpEngine, PlainEngineFollowsRedirectsItself) {
    server_.Script("/start", HttpScript().RedirectTo("/other"));
    // The redirect to "/other" arrives with "&cnt=0" in its path and a fresh "rn=" query.
    server_.Script("/other&cnt=0", HttpScript().Body("  target \n"));
    EXPECT_EQ(T_Http::ReadText(Url("/start"), 2000, {}, swNoLog, htSynapse, 1), "target");
    const auto seen = server_.Requests("/other&cnt=0");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query.rfind("rn=", 0), 0u);
    EXPECT_EQ(Pauses().size(), 1u) << "a redirect is followed after the pause but uses no attempt";

    // A redirect to "/errors/404.html" is treated as a failure without retry: one hit, and a log
    // line holding the location and status.
    server_.Script("/gone", HttpScript().RedirectTo("/errors/404.html"));
    EXPECT_EQ(T_Http::DoRequestSynapse(Url("/gone"), 2000, {}, swNoLog, 3), "");
    EXPECT_EQ(server_.Hits("/gone"), 1);
    const auto lines = LogTexts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Не получили эту строку: " + Url("/gone") + " : /errors/404.html 302, Found, ");
}

TEST_F(HttpEngine, PlainEngineEndsARedirectLoop) {
    settings_->MaxRedirects = 3;
    settings_.Apply();
    // The redirect points back at /loop with a new query, so only MaxRedirects stops the loop.
    server_.Script("/loop", HttpScript().RedirectTo(server_.Url() + "/loop?again=1"));
    EXPECT_EQ(T_Http::DoRequestSynapse(Url("/loop"), 2000, {}, swNoLog, 2), "");
    // Four hits are the first answer plus three hops, and the result is an empty string.
    EXPECT_EQ(server_.Hits("/loop"), 4) << "the first answer and three hops";
}

TEST_F(HttpEngine, PlainEngineRetriesAndGivesTheTrimmedBody) {
    server_.Script("/p", HttpScript().Body(" v1 ").FailTimes(1));
    // A repeat value of -1 allows up to five attempts. Here one failure is followed by success,
    // and the body is trimmed to "v1".
    EXPECT_EQ(T_Http::DoRequestSynapse(Url("/p"), 2000, {"X-A: 1", "x-a: 2"}, swNoLog, -1), "v1");
    const auto seen = server_.Requests("/p");
    ASSERT_EQ(seen.size(), 2u);
    // Of two header lines whose names differ only in case, only the first is sent.
    EXPECT_EQ(Header(seen[1], "X-A"), "1") << "the first line of a name wins";
    EXPECT_EQ(CountHeader(seen[1], "X-A"), 1u);
}
