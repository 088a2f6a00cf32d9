/*
 * Builds the byte buffers that the ISC attach and transaction-start calls read. Each buffer starts
 * with a version byte; strings and integers go in as a tag, a length byte and the data, while TPB
 * options are single tag bytes. BuildDpb adds only the fields that are set, and BuildTpb turns
 * each text line into one tag.
 */
#include "framework/db/FbParamBuffer.h"

#include "framework/text/CaseFold.h"

#include <ibase.h>

namespace fb {

void ParamBuffer::AddString(unsigned char tag, std::string_view value) {
    // The length must fit the single length byte, so 255 bytes is the most.
    if (value.size() > 255) throw std::invalid_argument("Слишком длинное значение параметра подключения");
    AddByte(tag);
    AddByte(static_cast<unsigned char>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
}

void ParamBuffer::AddInt(unsigned char tag, int value) {
    AddByte(tag);
    // The length is always 4; 3 becomes 03 00 00 00 and -1 becomes FF FF FF FF.
    AddByte(4);
    for (int shift = 0; shift < 32; shift += 8) // little-endian, as the API expects in clumplets
        AddByte(static_cast<unsigned char>((static_cast<unsigned>(value) >> shift) & 0xFF));
}

ParamBuffer BuildDpb(const AttachParams& params) {
    ParamBuffer dpb;
    dpb.AddByte(isc_dpb_version1);
    // An empty field is left out, so the server's default applies.
    if (!params.userName.empty()) dpb.AddString(isc_dpb_user_name, params.userName);
    if (!params.password.empty()) dpb.AddString(isc_dpb_password, params.password);
    if (!params.charSet.empty()) dpb.AddString(isc_dpb_lc_ctype, params.charSet);
    dpb.AddInt(isc_dpb_sql_dialect, params.sqlDialect);
    // The program's file names are UTF-8, whatever the locale.
    dpb.AddString(isc_dpb_utf8_filename, "");
    return dpb;
}

namespace {

struct TpbItem {
    const char* name;
    unsigned char code;
};

constexpr TpbItem kTpbItems[] = {
    {"consistency", isc_tpb_consistency},
    {"concurrency", isc_tpb_concurrency},
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"no_auto_undo", isc_tpb_no_auto_undo},
    {"ignore_limbo", isc_tpb_ignore_limbo},
    {"autocommit", isc_tpb_autocommit},
    {"restart_requests", isc_tpb_restart_requests},
};

} // namespace

ParamBuffer BuildTpb(const std::vector<std::string>& lines) {
    ParamBuffer tpb;
    tpb.AddByte(isc_tpb_version3);
    for (const std::string& line : lines) {
        std::string name = text::UpperAscii(line);
        // rfind at position 0 tests for the prefix, so "isc_tpb_nowait" becomes "NOWAIT" and
        // matches "nowait" whatever the case.
        if (name.rfind("ISC_TPB_", 0) == 0) name.erase(0, 8);
        bool found = false;
        for (const TpbItem& item : kTpbItems) {
            if (text::SameTextAscii(name, item.name)) {
                tpb.AddByte(item.code);
                found = true;
                break;
            }
        }
        // The buffer built so far is dropped with the exception.
        if (!found) throw std::invalid_argument("Неизвестный параметр транзакции: " + line);
    }
    return tpb;
}

} // namespace fb
