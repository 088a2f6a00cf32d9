#pragma once
// One HTTP request as the caller builds it and the engine reads it.
#include "framework/http/THeaderList.h"

#include <istream>
#include <string>
#include <vector>

class T_Request {
public:
    // "POST" sends Data (or ContentStream); anything else is sent as a GET.
    std::string Request = "GET";
    THeaderList Headers;
    // Socket time-out in milliseconds.
    int Timeout = 0;
    std::string URL;
    // The POST body when no content stream is given.
    std::string Data;
    // The engine writes its log lines for this request.
    bool FlLog = false;
    // The POST body as a stream, read from its start; not owned. Before Data.
    std::istream* ContentStream = nullptr;
    // Status codes that count as success; empty means 200 only.
    std::vector<int> PositiveCode;
    // Set by the engine: the URL's host name while it is replaced by an address.
    std::string FReplaceHost;
};
