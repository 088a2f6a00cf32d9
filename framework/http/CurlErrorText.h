#pragma once
// The user's words for a transfer libcurl could not complete: what went
// wrong by libcurl's result code, with the server it concerns and the
// socket's errno where one was recorded, in Russian. libcurl's own English
// text is for the log.
#include <curl/curl.h>

#include <string>

// The server of one transfer as the user knows it.
struct TCurlPeer {
    std::string host;  // the URL's host name (or address)
    int port = 0;      // the URL's port (the scheme's default when it names none)
    std::string proxy; // "host:port" of the proxy the transfer goes through; empty without one
};

// osError: the socket's errno (CURLINFO_OS_ERRNO), 0 when none.
std::string CurlErrorText(CURLcode code, int osError, const TCurlPeer& peer);
