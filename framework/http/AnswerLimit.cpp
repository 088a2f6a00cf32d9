/*
 * Counts an answer's bytes against the configured bound and throws THttpAnswerTooLarge, which
 * names the limit, when the bound is exceeded.
 */
#include "framework/http/AnswerLimit.h"

#include "framework/http/HttpSettings.h"

THttpAnswerTooLarge::THttpAnswerTooLarge(size_t limit)
    : std::runtime_error("Ответ сервера превышает допустимый размер (" + std::to_string(limit) + " байт)"),
      limit_(limit) {}

void TAnswerBound::Add(size_t bytes) {
    // Compares with the room left, so the sum never overflows.
    if (bytes > limit_ - seen_)
        throw THttpAnswerTooLarge(limit_);
    seen_ += bytes;
}

size_t AnswerLimit() { return HttpSettings().MaxAnswerBytes; }
