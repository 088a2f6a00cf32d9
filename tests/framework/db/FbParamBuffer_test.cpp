// Transaction parameter lines as the connection gives them, and the
// attachment's buffer, which leaves no copy of the password behind.
#include "framework/db/FbParamBuffer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ibase.h>

namespace {

// Hands out memory as std::allocator does and records, for every block given
// back, whether it held only zeros by then.
template <typename T> struct ProbeAllocator {
    using value_type = T;
    // Default and converting constructors are both needed because std::vector rebinds an allocator
    // to other element types, and the wrapping allocator builds this one from its own element
    // type.
    ProbeAllocator() = default;
    template <typename U> ProbeAllocator(const ProbeAllocator<U>&) {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    // Scans all n * sizeof(T) bytes of the block before releasing it and records one flag per
    // block: true only if every byte is zero. The flag is pushed before the memory is freed,
    // because reading it afterwards would touch released storage.
    void deallocate(T* p, size_t n) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        Returned().push_back(std::all_of(bytes, bytes + n * sizeof(T), [](unsigned char b) { return b == 0; }));
        std::allocator<T>().deallocate(p, n);
    }
    // A function-local static gives each element type one shared list that outlives every
    // allocator object. It persists across tests, so a test must clear it first.
    static std::vector<bool>& Returned() {
        static std::vector<bool> returned;
        return returned;
    }
    // The probe holds no state, so any two instances may free each other's blocks.
    friend bool operator==(const ProbeAllocator&, const ProbeAllocator&) { return true; }
};

// Widens each byte through unsigned char, so codes above 127 compare as positive ints against the
// isc_ constants. The index is short to match the type returned by size().
std::vector<int> Bytes(const fb::ParamBuffer& b) {
    std::vector<int> out;
    for (short i = 0; i < b.size(); ++i)
        out.push_back(static_cast<unsigned char>(b.data()[i]));
    return out;
}

// A line with or without the "isc_tpb_" prefix maps to the same code. The buffer always starts
// with the version byte, followed by one code per line in the given order.
TEST(FbParamBuffer, TransactionLinesWithAndWithoutPrefix) {
    EXPECT_EQ(Bytes(fb::BuildTpb({"write", "isc_tpb_nowait", "read_committed", "rec_version"})),
              (std::vector<int>{isc_tpb_version3, isc_tpb_write, isc_tpb_nowait, isc_tpb_read_committed,
                                isc_tpb_rec_version}));
    EXPECT_EQ(
        Bytes(fb::BuildTpb({"isc_tpb_write", "isc_tpb_wait", "isc_tpb_read_committed", "isc_tpb_rec_version"})),
        (std::vector<int>{isc_tpb_version3, isc_tpb_write, isc_tpb_wait, isc_tpb_read_committed, isc_tpb_rec_version}));
}

TEST(FbParamBuffer, UnknownTransactionLineIsNamed) {
    try {
        fb::BuildTpb({"write", "isc_tpb_fast"});
        // Reached only if BuildTpb accepted the unknown line.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Неизвестный параметр транзакции: isc_tpb_fast");
    }
}

TEST(FbParamBuffer, AttachmentBufferCarriesItsSettings) {
    const auto dpb = Bytes(fb::BuildDpb({"SYSDBA", "pw", "WIN1251", 3}));
    // Each setting is a code, a length byte, then its bytes: "SYSDBA" gives 6 and six letters. The
    // dialect 3 is four bytes, low byte first. The UTF-8 file name flag closes the buffer with
    // length 0.
    const std::vector<int> expected{isc_dpb_version1,
                                    isc_dpb_user_name,
                                    6,
                                    'S',
                                    'Y',
                                    'S',
                                    'D',
                                    'B',
                                    'A',
                                    isc_dpb_password,
                                    2,
                                    'p',
                                    'w',
                                    isc_dpb_lc_ctype,
                                    7,
                                    'W',
                                    'I',
                                    'N',
                                    '1',
                                    '2',
                                    '5',
                                    '1',
                                    isc_dpb_sql_dialect,
                                    4,
                                    3,
                                    0,
                                    0,
                                    0,
                                    isc_dpb_utf8_filename,
                                    0};
    EXPECT_EQ(dpb, expected);
}

// The Cyrillic text is two bytes per letter in UTF-8. Pushing it byte by byte makes the vector
// reallocate several times, and each outgrown block passes through the probe's deallocate. Every
// returned block must arrive zeroed.
TEST(FbParamBuffer, MemoryIsWipedBeforeItIsGivenBack) {
    ProbeAllocator<char>::Returned().clear();
    {
        // The parameter buffer's storage, growing byte by byte as it does.
        std::vector<char, fb::WipingAllocator<char, ProbeAllocator<char>>> bytes;
        for (char c : std::string("пароль администратора"))
            bytes.push_back(c);
    }
    const std::vector<bool> returned = ProbeAllocator<char>::Returned();
    ASSERT_GT(returned.size(), 2u) << "grown more than once, then freed";
    for (size_t i = 0; i < returned.size(); ++i)
        EXPECT_TRUE(returned[i]) << "block " << i;
}

} // namespace
