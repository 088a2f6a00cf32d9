#pragma once
// zlib at the HTTP edge: request bodies deflated, response bodies inflated or
// gunzipped, never beyond a given size.
#include <cstddef>
#include <stdexcept>
#include <string>

class ZlibError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// zlib format (RFC 1950) at zlib's default level.
std::string ZlibCompress(const std::string& bytes);
// Decodes zlib data (RFC 1950); throws ZlibError on a body that is not, and
// THttpAnswerTooLarge (AnswerLimit.h) as soon as it would exceed limit bytes.
std::string ZlibInflate(const std::string& bytes, size_t limit);
// Decodes gzip data (RFC 1952), as ZlibInflate.
std::string GzipDecode(const std::string& bytes, size_t limit);
