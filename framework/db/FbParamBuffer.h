#pragma once
// Parameter buffers of the ISC API: the attachment's (DPB) and a
// transaction's (TPB). The DPB holds the password, so its bytes are wiped
// when the buffer dies.
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

struct AttachParams {
    std::string userName;
    std::string password;
    std::string charSet; // empty: the server's default (NONE)
    int sqlDialect = 3;
};

class ParamBuffer {
public:
    ParamBuffer() = default;
    ~ParamBuffer();
    ParamBuffer(const ParamBuffer&) = delete;
    ParamBuffer& operator=(const ParamBuffer&) = delete;
    ParamBuffer(ParamBuffer&& other) noexcept : bytes_(std::move(other.bytes_)) {}

    void AddByte(unsigned char b) { bytes_.push_back(static_cast<char>(b)); }
    // tag, one length byte, the bytes; longer than 255 bytes throws std::invalid_argument.
    void AddString(unsigned char tag, const std::string& value);
    void AddInt(unsigned char tag, int value);

    const char* data() const { return bytes_.data(); }
    short size() const { return static_cast<short>(bytes_.size()); }

private:
    std::vector<char> bytes_;
};

ParamBuffer BuildDpb(const AttachParams& params);

// A TPB from parameter lines such as "write", "isc_tpb_nowait" (the prefix
// "isc_tpb_" is optional, letter case is ignored). An unknown line throws
// std::invalid_argument naming it.
ParamBuffer BuildTpb(const std::vector<std::string>& lines);

} // namespace fb
