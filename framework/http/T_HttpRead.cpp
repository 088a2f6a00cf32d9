// The entry points: each builds one request and hands it to the engine.
#include "framework/http/T_Http.h"

#include "framework/text/TextUtils.h"

namespace {

// The header lines are added in the caller's order. Every other field keeps T_Request's default.
T_Request MakeRequest(const std::string& method, const std::string& url, int timeout, const THeaderLines& headers) {
    T_Request r;
    r.Request = method;
    r.URL = url;
    r.Timeout = timeout;
    for (const auto& line : headers)
        r.Headers.Add(line);
    return r;
}

} // namespace

// The component kind is ignored here: the request always goes through DoRequest.
TResponsePtr T_Http::ReadResponse(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders,
                                  TswLogKind ALogKind, ThtHttpComponentKind, int QtyRepeat) {
    T_Request r = MakeRequest("GET", AURL, ATimeout, AHeaders);
    // Logging is on only for swWriteLog.
    r.FlLog = ALogKind == swWriteLog;
    // With no stream, the content stays in the returned response.
    return DoRequest(r, nullptr, QtyRepeat);
}

TResponsePtr T_Http::ReadResponse(const std::string& AURL, const std::vector<int>& APositiveCode, int ATimeout,
                                  const THeaderLines& AHeaders, int QtyRepeat) {
    T_Request r = MakeRequest("GET", AURL, ATimeout, AHeaders);
    // The caller's positive codes travel with the request to DoRequest.
    r.PositiveCode = APositiveCode;
    return DoRequest(r, nullptr, QtyRepeat);
}

TResponsePtr T_Http::ReadResponseByPOST(const std::string& AURL, const std::string& ADATA, int ATimeout,
                                        const THeaderLines& AHeaders, int QtyRepeat) {
    // This overload passes an empty list of positive codes.
    return ReadResponseByPOST(AURL, ADATA, {}, ATimeout, AHeaders, QtyRepeat);
}

TResponsePtr T_Http::ReadResponseByPOST(const std::string& AURL, const std::string& ADATA,
                                        const std::vector<int>& APositiveCode, int ATimeout,
                                        const THeaderLines& AHeaders, int QtyRepeat) {
    T_Request r = MakeRequest("POST", AURL, ATimeout, AHeaders);
    // The body is converted to the ANSI code page here. ReadTextByPost sends its text unconverted.
    r.Data = text::Encode(ADATA, text::AnsiCodePage());
    r.PositiveCode = APositiveCode;
    return DoRequest(r, nullptr, QtyRepeat);
}

TResponsePtr T_Http::ReadResponseByPOSTSendStream(const std::string& AURL, std::istream& ADATA, int ATimeout,
                                                  const THeaderLines& AHeaders, int QtyRepeat) {
    T_Request r = MakeRequest("POST", AURL, ATimeout, AHeaders);
    // Only a pointer to the stream is stored, so the caller's stream must stay alive until
    // DoRequest returns.
    r.ContentStream = &ADATA;
    return DoRequest(r, nullptr, QtyRepeat);
}

TResponsePtr T_Http::UploadFile(const std::string& AURL, std::istream& ADATA, int ATimeout,
                                const THeaderLines& AHeaders) {
    // An upload is a streamed POST with the default number of repeats.
    return ReadResponseByPOSTSendStream(AURL, ADATA, ATimeout, AHeaders, kDefaultRepeat);
}

std::unique_ptr<std::stringstream> T_Http::ReadStream(const std::string& AURL, int ATimeout,
                                                      const THeaderLines& AHeaders, TswLogKind ALogKind) {
    auto stream = std::make_unique<std::stringstream>();
    T_Request r = MakeRequest("GET", AURL, ATimeout, AHeaders);
    r.FlLog = ALogKind == swWriteLog;
    // The returned response is dropped because the content was written into the stream.
    DoRequest(r, stream.get(), kDefaultRepeat);
    // The stream is rewound so that the caller reads from the first byte.
    stream->seekg(0);
    return stream;
}

std::string T_Http::ReadText(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders,
                             TswLogKind ALogKind, ThtHttpComponentKind AHttpComponentKind, int QtyRepeat) {
    // Only htSynapse takes the other path. Every other kind becomes an htSBB request whose content
    // is trimmed.
    if (AHttpComponentKind == htSynapse)
        return DoRequestSynapse(AURL, ATimeout, AHeaders, ALogKind, QtyRepeat);
    return text::Trim(ReadResponse(AURL, ATimeout, AHeaders, ALogKind, htSBB, QtyRepeat)->ContentAsString());
}

std::string T_Http::ReadTextByPost(const std::string& AURL, const std::string& AText, int ATimeout,
                                   const THeaderLines& AHeaders, TswLogKind ALogKind) {
    T_Request r = MakeRequest("POST", AURL, ATimeout, AHeaders);
    r.Data = AText;
    r.FlLog = ALogKind == swWriteLog;
    // Unlike ReadText, the content comes back untrimmed.
    return DoRequest(r, nullptr, kDefaultRepeat)->ContentAsString();
}
