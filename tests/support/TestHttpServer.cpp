/*
 * Runs an HTTP or HTTPS server on a background thread for tests. Handle answers every GET and POST
 * and records each request under its path. A scripted path gets its scripted answer: a set number
 * of failures, a redirect, a paced generated body, a compressed body or a delayed body. Other
 * paths are looked up in the served folders, where a "_crc" suffix asks for the CRC-32 of the
 * file. scripts_, failuresLeft_, folders_ and seen_ are shared with the handler threads under
 * mutex_. stopping_ cuts long sleeps short when the server is destroyed.
 */
#include "tests/support/TestHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// windowBits 15: zlib wrapper; 31: gzip.
std::string Compress(const std::string& bytes, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus slack is enough for the whole output in one Z_FINISH call, so total_out is
    // the complete compressed length.
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string.
    s << in.rdbuf();
    return s.str();
}

// Sleeps up to ms in small steps; false when the server is stopping.
bool SleepUnlessStopping(int ms, const std::atomic<bool>& stopping) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Checks every 10 ms, so a stop is seen within about one step. A 25 ms sleep takes three
    // steps.
    while (std::chrono::steady_clock::now() < until) {
        if (stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

std::string PatternBytes(size_t offset, size_t length) {
    std::string out(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        const size_t n = offset + i;
        // Each byte depends only on its absolute offset, so any range can be generated alone and a
        // resumed download checked. n=1 gives 131, and n=2 gives 262 & 0xFF = 6. From n=2048 on,
        // the n>>11 term adds 1.
        out[i] = static_cast<char>((n * 131 + (n >> 11)) & 0xFF);
    }
    return out;
}

std::string Crc32Text(const std::string& bytes) {
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                            static_cast<uInt>(bytes.size()));
    // The unsigned CRC-32 as decimal text, starting from zlib's initial value.
    return std::to_string(static_cast<uint32_t>(crc));
}

TestHttpServer::TestHttpServer(const std::string& address, int port) : server_(std::make_unique<httplib::Server>()) {
    Start(address, port);
}

TestHttpServer::TestHttpServer(const std::string& address, const TestCertificate& leaf,
                               const std::vector<const TestCertificate*>& chain)
    : server_(std::make_unique<httplib::SSLServer>([&leaf, &chain](SSL_CTX& ctx) {
          // httplib runs this callback inside the SSLServer constructor, so leaf and chain only
          // need to live through it. A false return makes the server invalid, and Start turns that
          // into an exception.
          if (SSL_CTX_use_certificate(&ctx, leaf.cert()) != 1 || SSL_CTX_use_PrivateKey(&ctx, leaf.key()) != 1)
              return false;
          for (const auto* c : chain)
              if (SSL_CTX_add1_chain_cert(&ctx, c->cert()) != 1)
                  return false;
          return true;
      })),
      tls_(true) {
    Start(address);
}

void TestHttpServer::Start(const std::string& address, int port) {
    address_ = address;
    if (!server_->is_valid())
        throw std::runtime_error("test server: invalid set-up");
    // Each connection serves one request, so every request arrives on a connection of its own.
    server_->set_keep_alive_max_count(1);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Port 0 binds any free port. A fixed port yields -1 when binding fails, and both failures
    // throw.
    port_ = port == 0 ? server_->bind_to_any_port(address) : (server_->bind_to_port(address, port) ? port : -1);
    if (port_ <= 0)
        throw std::runtime_error("test server: cannot bind " + address);
    // listen_after_bind blocks until stop. listenEnded_ tells the waiting constructor that
    // listening ended, including when it never began.
    thread_ = std::thread([this] {
        // Writes to a client that went away must not end the test process;
        // the worker threads the library starts here inherit this mask.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        server_->listen_after_bind();
        listenEnded_ = true;
    });
    // Waits in 1 ms steps until the server runs or the thread has ended. A thread that ended
    // without running is joined before throwing.
    while (!server_->is_running() && !listenEnded_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server_->is_running()) {
        thread_.join();
        throw std::runtime_error("test server: cannot listen on " + address);
    }
}

TestHttpServer::~TestHttpServer() {
    // Set before stop, so content providers sleeping in SleepUnlessStopping return false and their
    // threads can finish.
    stopping_ = true;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string TestHttpServer::Url(const std::string& host) const {
    return std::string(tls_ ? "https://" : "http://") + (host.empty() ? address_ : host) + ":" +
           std::to_string(port_);
}

void TestHttpServer::Script(const std::string& path, const HttpScript& script) {
    std::lock_guard lock(mutex_);
    // Scripting a path again replaces its script and resets its failure count to failTimes.
    scripts_[path] = script;
    failuresLeft_[path] = script.failTimes;
}

void TestHttpServer::ServeFolder(const std::string& urlPrefix, const std::string& dir) {
    std::lock_guard lock(mutex_);
    // Folders are tried in the order added. The first whose prefix matches decides, even when its
    // file is missing.
    folders_.emplace_back(urlPrefix, dir);
}

int TestHttpServer::Hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = seen_.find(path);
    return it == seen_.end() ? 0 : static_cast<int>(it->second.size());
}

int TestHttpServer::TotalHits() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [path, list] : seen_)
        n += static_cast<int>(list.size());
    return n;
}

std::vector<SeenRequest> TestHttpServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = seen_.find(path);
    // Returns a copy, so the caller can use it after the lock is released.
    return it == seen_.end() ? std::vector<SeenRequest>{} : it->second;
}

void TestHttpServer::Handle(const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen;
    seen.method = req.method;
    seen.path = req.path;
    seen.target = req.target;
    seen.body = req.body;
    for (const auto& [k, v] : req.headers)
        seen.headers.emplace(k, v);
    for (const auto& [k, v] : req.params)
        seen.query += (seen.query.empty() ? "" : "&") + k + "=" + v;
    if (req.ssl != nullptr) {
        const char* sni = SSL_get_servername(req.ssl, TLSEXT_NAMETYPE_host_name);
        seen.sni = sni ? sni : "";
    }

    HttpScript script;
    bool scripted = false;
    bool failNow = false;
    std::string folderFile;
    bool crcOfFile = false;
    {
        std::lock_guard lock(mutex_);
        // Every request is recorded before it is answered, including those that end in 404 or a
        // scripted failure.
        seen_[req.path].push_back(seen);
        const auto it = scripts_.find(req.path);
        if (it != scripts_.end()) {
            scripted = true;
            script = it->second;
            // Counts down per path. With failTimes 2, the first two requests get failStatus and
            // the script is served from the third on.
            int& left = failuresLeft_[req.path];
            if (left > 0) {
                --left;
                failNow = true;
            }
        } else {
            for (const auto& [prefix, dir] : folders_) {
                if (req.path.rfind(prefix, 0) != 0)
                    continue;
                std::string rel = req.path.substr(prefix.size());
                // A relative path containing ".." ends the search with no file, so the answer is
                // 404.
                if (rel.find("..") != std::string::npos)
                    break;
                // "_crc" counts as a checksum request only when the name without it is a regular
                // file. "kit.zip_crc" answers the CRC-32 of kit.zip, while a real "x_crc" with no
                // "x" is served as it is.
                if (rel.size() > 4 && rel.compare(rel.size() - 4, 4, "_crc") == 0 &&
                    fs::is_regular_file(dir + "/" + rel.substr(0, rel.size() - 4))) {
                    crcOfFile = true;
                    rel.resize(rel.size() - 4);
                }
                if (fs::is_regular_file(dir + "/" + rel))
                    folderFile = dir + "/" + rel;
                break;
            }
        }
    }

    if (!scripted) {
        if (folderFile.empty()) {
            res.status = 404;
            res.set_content("Not Found", "text/plain");
        } else {
            // The file is read after the lock is released, so other handlers are not held up by
            // the read.
            const std::string bytes = ReadFile(folderFile);
            res.set_content(crcOfFile ? Crc32Text(bytes) : bytes,
                            crcOfFile ? "text/plain" : "application/octet-stream");
        }
        return;
    }
    if (failNow) {
        // A scripted failure carries only the status; no headers or body are set.
        res.status = script.failStatus;
        return;
    }
    if (!script.redirectTo.empty()) {
        res.set_redirect(script.redirectTo, 302);
        return;
    }
    res.status = script.status;
    for (const auto& [k, v] : script.headers)
        res.set_header(k, v);

    // A pattern body takes precedence over body, encoding and stall. Each call writes at most
    // paceChunk bytes, so patternSize 1000 with paceChunk 100 takes ten calls, with paceDelayMs
    // after each.
    if (script.patternSize > 0) {
        const size_t chunk = script.paceChunk;
        const int delay = script.paceDelayMs;
        res.set_content_provider(script.patternSize, script.contentType,
                                 [this, chunk, delay](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const size_t n = std::min(length, chunk);
                                     const std::string bytes = PatternBytes(offset, n);
                                     if (!sink.write(bytes.data(), bytes.size()))
                                         return false;
                                     // Returning false when the server stops ends the response
                                     // early.
                                     return delay == 0 || SleepUnlessStopping(delay, stopping_);
                                 });
        return;
    }

    std::string body = script.body;
    if (script.encoding != HttpScript::Encoding::None) {
        const bool gzip = script.encoding == HttpScript::Encoding::Gzip;
        // windowBits 31 gives gzip framing and 15 zlib. contentEncodingName replaces only the
        // header value, so the header can name something other than the body's framing.
        body = Compress(body, gzip ? 31 : 15);
        res.set_header("Content-Encoding",
                       script.contentEncodingName.empty() ? (gzip ? "gzip" : "deflate") : script.contentEncodingName);
    }
    if (script.stallMs > 0) {
        const int stall = script.stallMs;
        // The provider runs after Handle returns, so it captures the body by value. It waits
        // stallMs, then sends the whole body in one write and ends.
        res.set_chunked_content_provider(script.contentType,
                                         [this, stall, body](size_t, httplib::DataSink& sink) {
                                             if (!SleepUnlessStopping(stall, stopping_))
                                                 return false;
                                             sink.write(body.data(), body.size());
                                             sink.done();
                                             return true;
                                         });
        return;
    }
    res.set_content(body, script.contentType);
}

} // namespace testsupport
