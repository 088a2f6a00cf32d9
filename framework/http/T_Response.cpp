/*
 * Backs each response with one memory stream, lent or owned, through which its body is read,
 * decoded and emptied.
 */
#include "framework/http/T_Response.h"

// own_ is declared before stream_, so own_.get() is already set when stream_ is initialized.
T_Response::T_Response(std::stringstream* AContentStream)
    : own_(AContentStream ? nullptr : std::make_unique<std::stringstream>()),
      stream_(AContentStream ? AContentStream : own_.get()) {}

std::string T_Response::ContentAsString(std::optional<text::CodePage> AnEncoding) const {
    return text::Decode(stream_->str(), AnEncoding.value_or(text::AnsiCodePage()));
}

void T_Response::ResetContent() {
    stream_->str(std::string());
    stream_->clear();
    stream_->seekg(0);
    stream_->seekp(0);
}
