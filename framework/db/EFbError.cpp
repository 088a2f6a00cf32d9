/*
 * Turns a Firebird status vector into an EFbError. ToError first walks the vector to collect error
 * codes and numeric arguments. It then has the client's fb_interpret render the vector as text
 * lines and joins them with CR LF. Check throws that error only when the vector reports a failure.
 * IsConnectionShutdown tests any exception for the shutdown code.
 */
#include "framework/db/EFbError.h"

#include "framework/db/FbCharSet.h"

#include <algorithm>

EFbError::EFbError(const std::string& message, std::string fbMessage, std::vector<ISC_STATUS> codes,
                   std::vector<ISC_STATUS> numbers)
    : std::runtime_error(message), fbMessage_(std::move(fbMessage)), codes_(std::move(codes)),
      numbers_(std::move(numbers)) {}

EFbError::EFbError(const EFbError& other, const std::string& message)
    : std::runtime_error(message), fbMessage_(other.fbMessage_), codes_(other.codes_), numbers_(other.numbers_) {}

bool EFbError::HasCode(ISC_STATUS code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool IsConnectionShutdown(const std::exception& e) {
    // Exceptions that are not EFbError give false.
    const auto* fbError = dynamic_cast<const EFbError*>(&e);
    return fbError != nullptr && fbError->HasCode(isc_att_shutdown);
}

namespace fb {

void Status::Check(const ClientApi& api, int textCharSet) const {
    if (failed()) throw ToError(api, textCharSet);
}

EFbError Status::ToError(const ClientApi& api, int textCharSet) const {
    // Error codes follow isc_arg_gds; every other argument kind carries one
    // value, isc_arg_cstring two (length and text).
    std::vector<ISC_STATUS> codes, numbers;
    // The i + 1 bound keeps vector_[i + 1] inside the array. The walk stops at isc_arg_end or at
    // the first warning, so nothing after a warning is collected.
    for (size_t i = 0; i + 1 < ISC_STATUS_LENGTH && vector_[i] != isc_arg_end;) {
        const ISC_STATUS kind = vector_[i];
        if (kind == isc_arg_gds)
            codes.push_back(vector_[i + 1]);
        else if (kind == isc_arg_number)
            numbers.push_back(vector_[i + 1]);
        else if (kind == isc_arg_warning)
            break;
        // For gds, code, cstring, length, text, end: i goes 0 → 2 for gds, then 2 → 5 for cstring,
        // then stops at end.
        i += kind == isc_arg_cstring ? 3 : 2;
    }

    std::string message;
    const ISC_STATUS* cursor = vector_;
    char buffer[1024];
    for (;;) {
        // interpret moves cursor forward through the vector; a length of 0 or less means no more
        // lines.
        const int length = api.interpret(buffer, sizeof buffer, &cursor);
        if (length <= 0) break;
        std::string line(buffer, static_cast<size_t>(length));
        // Server texts carry names and file paths in the connection's set or,
        // for paths, in the server's own UTF-8.
        if (!IsUtf8(line)) line = DecodeText(line, textCharSet);
        if (!message.empty()) message += "\r\n";
        message += line;
    }
    // The joined text serves as both the visible message and Firebird's own text.
    return EFbError(message, message, std::move(codes), std::move(numbers));
}

} // namespace fb
