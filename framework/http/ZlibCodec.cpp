/*
 * Wraps zlib to compress request bodies and to decode zlib or gzip response bodies. Both decoders
 * share one loop that hands zlib the whole input at once and drains output in 64 KiB chunks. Each
 * chunk is counted by TAnswerBound before it is appended, and ZStream ends the zlib stream on
 * every exit, thrown ones included.
 */
#include "framework/http/ZlibCodec.h"

#include "framework/http/AnswerLimit.h"

#include <zlib.h>

namespace {

// The zlib stream of one decoding, ended however the decoding leaves.
struct ZStream {
    z_stream zs{};
    bool open = false;
    ~ZStream() {
        if (open)
            inflateEnd(&zs);
    }
};

// windowBits 15 for the zlib wrapper, 15 + 16 for gzip.
std::string Inflate(const std::string& bytes, int windowBits, const char* what, size_t limit) {
    // An answer without a body (a redirect, 204) may still name its encoding.
    if (bytes.empty())
        return {};
    ZStream s;
    z_stream& zs = s.zs;
    if (inflateInit2(&zs, windowBits) != Z_OK)
        throw ZlibError(std::string("Не удалось начать распаковку ") + what);
    s.open = true;
    std::string out;
    TAnswerBound bound(limit);
    char buf[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    int rc = Z_OK;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Errors such as corrupt data leave the loop with rc not Z_STREAM_END and end in ZlibError
        // below.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        bound.Add(sizeof buf - zs.avail_out);
        out.append(buf, sizeof buf - zs.avail_out);
        // Z_OK with all input consumed yet spare output room means zlib wants bytes that do not
        // exist: a truncated body, reported as invalid data.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            break; // input ended before the stream did
    } while (rc != Z_STREAM_END);
    if (rc != Z_STREAM_END)
        throw ZlibError(std::string("Неверные данные ") + what);
    return out;
}

} // namespace

std::string ZlibCompress(const std::string& bytes) {
    // compressBound is the largest output compress2 can produce, so one call suffices; size then
    // holds the real length for the resize.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw ZlibError("Не удалось сжать данные deflate");
    out.resize(size);
    return out;
}

std::string ZlibInflate(const std::string& bytes, size_t limit) { return Inflate(bytes, MAX_WBITS, "deflate", limit); }

std::string GzipDecode(const std::string& bytes, size_t limit) {
    // Adding 16 to windowBits makes zlib expect a gzip header and trailer instead of the zlib
    // wrapper.
    return Inflate(bytes, MAX_WBITS + 16, "gzip", limit);
}
