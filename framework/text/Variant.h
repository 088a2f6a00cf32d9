#pragma once
// The one dynamically typed value of the program: query parameters and rows,
// variant lists and the controls' value protocol. Empty and Null differ.
#include "framework/text/DateTime.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace text {

class VariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Variant {
public:
    enum class Kind { Empty, Null, Bool, Int, Double, String, DateTime };

    Variant() = default;
    static Variant Null() {
        Variant v;
        v.value_ = NullTag{};
        return v;
    }
    Variant(bool b) : value_(b) {}
    Variant(int i) : value_(static_cast<int64_t>(i)) {}
    Variant(long i) : value_(static_cast<int64_t>(i)) {}
    Variant(long long i) : value_(static_cast<int64_t>(i)) {}
    Variant(unsigned i) : value_(static_cast<int64_t>(i)) {}
    Variant(double d) : value_(d) {}
    Variant(std::string s) : value_(std::move(s)) {}
    Variant(const char* s) : value_(std::string(s)) {}
    Variant(std::string_view s) : value_(std::string(s)) {}
    Variant(text::DateTime d) : value_(d) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    // Null or Empty: no value at all.
    bool isBlank() const { return isEmpty() || isNull(); }

    // Conversions in the platform's variant manner; an impossible one throws VariantError.
    bool toBool() const;
    int64_t toInt() const;
    double toDouble() const;
    DateTime toDateTime() const;
    // Null and Empty give the empty text.
    std::string toString() const;

    // The platform's variant equality: Null equals only Null; numbers compare by
    // value; a string against a number is converted and throws when it is no number.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    struct EmptyTag {
        bool operator==(const EmptyTag&) const = default;
    };
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    // Order matches Kind.
    std::variant<EmptyTag, NullTag, bool, int64_t, double, std::string, text::DateTime> value_;
};

} // namespace text
