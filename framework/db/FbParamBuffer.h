#pragma once
// Parameter buffers of the ISC API: the attachment's (DPB) and a
// transaction's (TPB). The DPB holds the password, so its bytes are wiped
// whenever the buffer lets memory go.
#include <memory>
#include <stdexcept>
#include <string.h>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

// Gives memory back only after overwriting it with zeros, so a buffer that
// grows or dies leaves no copy of what it held in the free heap.
template <typename T, typename Base = std::allocator<T>> class WipingAllocator : public Base {
public:
    using value_type = T;
    template <typename U> struct rebind {
        using other = WipingAllocator<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
    };
    WipingAllocator() = default;
    template <typename U, typename B> WipingAllocator(const WipingAllocator<U, B>& other) : Base(other) {}

    void deallocate(T* p, std::size_t n) {
        ::explicit_bzero(p, n * sizeof(T));
        Base::deallocate(p, n);
    }
};

// Views of the caller's texts: building the buffer makes no other copy of the password.
struct AttachParams {
    std::string_view userName;
    std::string_view password;
    std::string_view charSet; // empty: the server's default (NONE)
    int sqlDialect = 3;
};

class ParamBuffer {
public:
    ParamBuffer() = default;
    ParamBuffer(const ParamBuffer&) = delete;
    ParamBuffer& operator=(const ParamBuffer&) = delete;
    ParamBuffer(ParamBuffer&&) noexcept = default;

    void AddByte(unsigned char b) { bytes_.push_back(static_cast<char>(b)); }
    // tag, one length byte, the bytes; longer than 255 bytes throws std::invalid_argument.
    void AddString(unsigned char tag, std::string_view value);
    void AddInt(unsigned char tag, int value);

    const char* data() const { return bytes_.data(); }
    short size() const { return static_cast<short>(bytes_.size()); }

private:
    std::vector<char, WipingAllocator<char>> bytes_;
};

ParamBuffer BuildDpb(const AttachParams& params);

// A TPB from parameter lines such as "write", "isc_tpb_nowait" (the prefix
// "isc_tpb_" is optional, letter case is ignored). An unknown line throws
// std::invalid_argument naming it.
ParamBuffer BuildTpb(const std::vector<std::string>& lines);

} // namespace fb
