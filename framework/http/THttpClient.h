#pragma once
// One HTTP(S) client over libcurl, the stand-in for the HTTPS client component
// the HTTP functions were written against: a socket time-out, an optional
// progress event, header lines to send, and after each call the server's status
// code, reason phrase and header lines. Every Get/Post makes a new connection.
// TLS always verifies the chain and the host name, with the maker's rule on top.
#include "framework/http/THeaderList.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Progress of a transfer: total size (0 while unknown) and bytes so far. A
// handler that sets Cancel ends the transfer: the call throws THttpCancelled.
// It is called at least about once a second, also while no data moves.
using THttpSizeKnown = std::function<void(int64_t Total, int64_t Current, bool& Cancel)>;
// Receives the body as it arrives; an exception thrown here ends the call.
using TBodySink = std::function<void(const char* data, size_t size)>;

// A transport failure: no connection, time-out, refused certificate, broken
// transfer. The text is the user's (Russian); libcurl's own is logged when
// the failure comes. OsError is the socket's last errno (0 when none was
// recorded), CurlCode libcurl's result (0 for a failure of ours).
class THttpError : public std::runtime_error {
public:
    explicit THttpError(const std::string& what, int osError = 0, int curlCode = 0)
        : std::runtime_error(what), osError_(osError), curlCode_(curlCode) {}
    int OsError() const { return osError_; }
    int CurlCode() const { return curlCode_; }

private:
    int osError_;
    int curlCode_;
};

// The progress handler asked to stop the transfer.
class THttpCancelled : public THttpError {
public:
    using THttpError::THttpError;
};

class THttpClient {
public:
    // The socket time-out applies to each operation (connecting, every wait for
    // data); a transfer that keeps moving is never cut by a total time-out.
    explicit THttpClient(int socketTimeoutMs);

    THttpSizeKnown OnProgress;
    // Header lines sent as they are, after the library's own.
    std::vector<std::string> Headers;
    // 0: a redirect is an answer like any other; else the hops followed at most.
    int MaxRedirects = 0;

    // The URL's host name connects to this address for the next calls; the name
    // still goes into the TLS handshake, the certificate check and "Host:".
    void SetHostAddress(const std::string& host, int port, const std::string& address);

    // Throw THttpError on a transport failure, or what the sink threw.
    void Get(const std::string& url, const TBodySink& sink);
    void Post(const std::string& url, const std::string& body, const TBodySink& sink);
    // The status and headers only (a HEAD request).
    void Head(const std::string& url);

    int ServerStatusCode() const { return statusCode_; }
    const std::string& ServerReasonPhrase() const { return reason_; }
    const THeaderList& ResponseHeaders() const { return headers_; }

private:
    enum class Method { Get, Post, Head };
    void Perform(Method method, const std::string& url, const std::string* body, const TBodySink& sink);

    int timeoutMs_;
    std::string resolveHost_;
    int resolvePort_ = 0;
    std::string resolveAddress_;
    int statusCode_ = 0;
    std::string reason_;
    THeaderList headers_;
};
