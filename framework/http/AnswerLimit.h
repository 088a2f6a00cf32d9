#pragma once
// Answers that the HTTP functions keep in memory (texts, small documents) are
// bounded, as they arrive and after decoding: neither a server that never
// stops sending nor a small compressed body that unpacks to gigabytes can
// fill the memory. Files never pass through memory; they stream to disk.
#include <cstddef>
#include <stdexcept>
#include <string>

class THttpAnswerTooLarge : public std::runtime_error {
public:
    explicit THttpAnswerTooLarge(size_t limit);
    size_t Limit() const { return limit_; }

private:
    size_t limit_;
};

// Counts the bytes of one answer; Add throws THttpAnswerTooLarge once more
// than the limit have come.
class TAnswerBound {
public:
    explicit TAnswerBound(size_t limit) : limit_(limit) {}
    void Add(size_t bytes);

private:
    size_t limit_;
    size_t seen_ = 0;
};

// The bound of the settings (THttpSettings::MaxAnswerBytes).
size_t AnswerLimit();
