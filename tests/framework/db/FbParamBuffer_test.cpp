// Transaction parameter lines as the connection gives them, and the
// attachment's buffer.
#include "framework/db/FbParamBuffer.h"

#include <gtest/gtest.h>
#include <ibase.h>

namespace {

std::vector<int> Bytes(const fb::ParamBuffer& b) {
    std::vector<int> out;
    for (short i = 0; i < b.size(); ++i)
        out.push_back(static_cast<unsigned char>(b.data()[i]));
    return out;
}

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
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Неизвестный параметр транзакции: isc_tpb_fast");
    }
}

TEST(FbParamBuffer, AttachmentBufferCarriesItsSettings) {
    const auto dpb = Bytes(fb::BuildDpb({"SYSDBA", "pw", "WIN1251", 3}));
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

} // namespace
