#pragma once
// A loopback HTTP or HTTPS server (cpp-httplib) for the tests: each path gets
// a scripted behaviour, folders can be served with a CRC-32 companion
// "<file>_crc" next to every file, and every request is counted and recorded
// per path, so a test can show that a second run fetched nothing.
#include "tests/support/TestPki.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace testsupport {

struct HttpScript {
    enum class Encoding { None, Gzip, Deflate };

    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    // The body compressed this way and named in "Content-Encoding".
    Encoding encoding = Encoding::None;
    std::string contentEncodingName; // overrides the header's text (e.g. "x-gzip")
    // The first failTimes requests get failStatus with an empty body (a 200
    // makes them empty answers).
    int failTimes = 0;
    int failStatus = 503;
    // 302 to this location (any other status ignored).
    std::string redirectTo;
    // Headers go out, then nothing for this long before the body.
    int stallMs = 0;
    // A generated body of this size (PatternBytes), sent in chunks of
    // paceChunk bytes with paceDelayMs between them.
    size_t patternSize = 0;
    size_t paceChunk = 1 << 20;
    int paceDelayMs = 0;

    // Chainable setters: HttpScript().Body("x").FailTimes(2).
    HttpScript& Status(int v) {
        status = std::move(v);
        return *this;
    }
    HttpScript& Body(std::string v) {
        body = std::move(v);
        return *this;
    }
    HttpScript& ContentType(std::string v) {
        contentType = std::move(v);
        return *this;
    }
    HttpScript& Headers(std::vector<std::pair<std::string, std::string>> v) {
        headers = std::move(v);
        return *this;
    }
    HttpScript& Encode(Encoding v) {
        encoding = std::move(v);
        return *this;
    }
    HttpScript& ContentEncodingName(std::string v) {
        contentEncodingName = std::move(v);
        return *this;
    }
    HttpScript& FailTimes(int v) {
        failTimes = std::move(v);
        return *this;
    }
    HttpScript& FailStatus(int v) {
        failStatus = v;
        return *this;
    }
    HttpScript& RedirectTo(std::string v) {
        redirectTo = std::move(v);
        return *this;
    }
    HttpScript& StallMs(int v) {
        stallMs = std::move(v);
        return *this;
    }
    HttpScript& PatternSize(size_t v) {
        patternSize = std::move(v);
        return *this;
    }
    HttpScript& PaceChunk(size_t v) {
        paceChunk = std::move(v);
        return *this;
    }
    HttpScript& PaceDelayMs(int v) {
        paceDelayMs = std::move(v);
        return *this;
    }
};

struct SeenRequest {
    std::string method;
    std::string path;
    std::string query; // the decoded parameters, "a=1&rn=5"
    std::string target; // the request target as sent, percent-encoding kept
    std::string body;  // after the server library's own decoding
    std::multimap<std::string, std::string> headers;
    std::string sni; // the TLS server name the client sent; empty over HTTP
};

// The deterministic bytes of a generated body.
std::string PatternBytes(size_t offset, size_t length);

class TestHttpServer {
public:
    // Plain HTTP on the address (127.0.0.1, 127.0.0.2 ...), on a free port,
    // or on this port (a server that comes back where an earlier one was).
    explicit TestHttpServer(const std::string& address = "127.0.0.1", int port = 0);
    // HTTPS with the leaf and the chain certificates sent after it.
    TestHttpServer(const std::string& address, const TestCertificate& leaf,
                   const std::vector<const TestCertificate*>& chain);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://host:port" or "https://host:port"; host defaults to the address.
    std::string Url(const std::string& host = "") const;

    void Script(const std::string& path, const HttpScript& script);
    // Serves the files under dir at urlPrefix ("/download/firebird/"), each
    // with "<name>_crc" answering its CRC-32 in decimal.
    void ServeFolder(const std::string& urlPrefix, const std::string& dir);

    int Hits(const std::string& path) const;
    int TotalHits() const;
    std::vector<SeenRequest> Requests(const std::string& path) const;

private:
    void Start(const std::string& address, int port = 0);
    void Handle(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> server_;
    std::string address_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listenEnded_{false};
    mutable std::mutex mutex_;
    std::map<std::string, HttpScript> scripts_;
    std::map<std::string, int> failuresLeft_;
    std::vector<std::pair<std::string, std::string>> folders_;
    std::map<std::string, std::vector<SeenRequest>> seen_;
};

// The CRC-32 of the bytes in decimal, as the download server writes it.
std::string Crc32Text(const std::string& bytes);

} // namespace testsupport
