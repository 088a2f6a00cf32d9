#pragma once
// The answer to one request: the last status, reason and header lines, and the
// body in a memory stream (the response's own, or one the caller lends).
// Responses are handed out as shared handles and never freed by their users.
#include "framework/http/THeaderList.h"
#include "framework/text/CodePage.h"

#include <memory>
#include <optional>
#include <sstream>
#include <string>

class T_Response {
public:
    // With a stream, the body goes there and the stream stays the caller's;
    // without one, the response makes and owns an empty stream.
    explicit T_Response(std::stringstream* AContentStream = nullptr);
    T_Response(const T_Response&) = delete;
    T_Response& operator=(const T_Response&) = delete;

    std::string StatusText;
    // 0 when no attempt got an answer.
    int StatusCode = 0;
    // Why the last attempt got no answer (the transport's text); empty when
    // it got one.
    std::string ErrorText;
    THeaderList Headers;

    std::stringstream& ContentStream() { return *stream_; }
    // The whole body decoded from the code page (the system's ANSI one by
    // default); the stream's position is left where it was.
    std::string ContentAsString(std::optional<text::CodePage> AnEncoding = std::nullopt) const;
    // The raw bytes of the body.
    std::string ContentBytes() const { return stream_->str(); }

    // Empties the stream and rewinds it.
    void ResetContent();

private:
    std::unique_ptr<std::stringstream> own_;
    std::stringstream* stream_;
};

using TResponsePtr = std::shared_ptr<T_Response>;

// A handle to a new empty response with its own stream.
inline TResponsePtr MakeResponse(std::stringstream* AContentStream = nullptr) {
    return std::make_shared<T_Response>(AContentStream);
}
