#pragma once
// A Firebird error: the status vector's codes and its interpreted message.
#include "framework/db/FbClientApi.h"

#include <stdexcept>
#include <string>
#include <vector>

class EFbError : public std::runtime_error {
public:
    // message: the whole text the caller sees; fbMessage: Firebird's own text.
    EFbError(const std::string& message, std::string fbMessage, std::vector<ISC_STATUS> codes,
             std::vector<ISC_STATUS> numbers = {});
    // The same error under another text (the execute helper adds the SQL).
    EFbError(const EFbError& other, const std::string& message);

    // The first error code of the status vector (isc_...), 0 when none.
    ISC_STATUS ErrorCode() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::string& FbMessage() const { return fbMessage_; }
    // Every error code the status vector carries, in order.
    const std::vector<ISC_STATUS>& Codes() const { return codes_; }
    bool HasCode(ISC_STATUS code) const;
    // The numbers the status vector carries (isc_arg_number), in order: the
    // values its texts are made of ("found 11.0" of a structure too old).
    const std::vector<ISC_STATUS>& Numbers() const { return numbers_; }

private:
    std::string fbMessage_;
    std::vector<ISC_STATUS> codes_;
    std::vector<ISC_STATUS> numbers_;
};

// The attachment was ended from outside (deleted from MON$ATTACHMENTS, server
// shutdown): the connection must be opened again. Recognised by the error
// code, whatever the message's letter case or language.
bool IsConnectionShutdown(const std::exception& e);

namespace fb {

// One status vector per call. Check throws EFbError when the call failed;
// textCharSet decodes server texts that are not UTF-8 (the connection's set).
class Status {
public:
    Status() = default;
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    ISC_STATUS* get() { return vector_; }
    bool failed() const { return vector_[0] == 1 && vector_[1] != 0; }
    void Check(const ClientApi& api, int textCharSet = 0) const;
    EFbError ToError(const ClientApi& api, int textCharSet = 0) const;

private:
    ISC_STATUS_ARRAY vector_{};
};

} // namespace fb
