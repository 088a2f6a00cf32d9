#include "framework/text/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace text {

namespace {

bool ParseDouble(const std::string& s, double& out) {
    if (s.empty())
        return false;
    // Both separators are accepted, so "1,5" and "1.5" both give 1.5.
    std::string t = s;
    for (char& c : t)
        if (c == ',')
            c = '.';
    const char* first = t.data();
    const char* last = t.data() + t.size();
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    // from_chars takes a minus sign but not a plus, so one leading '+' is stripped: " +3 " gives
    // 3.
    if (first < last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The whole trimmed text must be the number: "3x" fails, and so does a text of spaces only.
    return ec == std::errc() && ptr == last;
}

std::string FormatDouble(double d) {
    // Whole values under 1e15 print without a fraction or exponent: 3.0 gives "3".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return std::to_string(static_cast<int64_t>(d));
    char buf[64];
    // Takes the fewest digits from 15 to 17 that read back as the same double. For example, 0.1
    // stops at 15 as "0.1" and is returned as "0,1". If no precision matches, the 17-digit text
    // stays in buf.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (std::strtod(buf, nullptr) == d)
            break;
    }
    std::string s = buf;
    for (char& c : s)
        if (c == '.')
            c = ','; // the program's decimal separator, as the Russian system prints it
    return s;
}

} // namespace

bool Variant::toBool() const {
    switch (kind()) {
    case Kind::Empty:
        return false;
    case Kind::Bool:
        return std::get<bool>(value_);
    case Kind::Int:
        return std::get<int64_t>(value_) != 0;
    case Kind::Double:
        return std::get<double>(value_) != 0;
    case Kind::String: {
        const std::string& s = std::get<std::string>(value_);
        // Only these three spellings of each word are recognised; any other text is read as a
        // number, so "0,0" is false and "2" is true.
        if (s == "True" || s == "true" || s == "TRUE")
            return true;
        if (s == "False" || s == "false" || s == "FALSE")
            return false;
        double d = 0;
        if (ParseDouble(s, d))
            return d != 0;
        break;
    }
    default:
        // Null and DateTime fall through to the throw.
        break;
    }
    throw VariantError("Could not convert variant to Boolean");
}

int64_t Variant::toInt() const {
    switch (kind()) {
    case Kind::Empty:
        return 0;
    case Kind::Bool:
        return std::get<bool>(value_) ? 1 : 0;
    case Kind::Int:
        return std::get<int64_t>(value_);
    case Kind::Double:
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return std::llround(std::get<double>(value_));
    case Kind::DateTime:
        // The cast drops the time of day, truncating toward zero.
        return static_cast<int64_t>(std::get<DateTime>(value_).days);
    case Kind::String: {
        double d = 0;
        if (ParseDouble(std::get<std::string>(value_), d))
            return std::llround(d);
        break;
    }
    default:
        break;
    }
    throw VariantError("Could not convert variant to Integer");
}

double Variant::toDouble() const {
    switch (kind()) {
    case Kind::Empty:
        return 0;
    case Kind::Bool:
        return std::get<bool>(value_) ? 1 : 0;
    case Kind::Int:
        return static_cast<double>(std::get<int64_t>(value_));
    case Kind::Double:
        return std::get<double>(value_);
    case Kind::DateTime:
        return std::get<DateTime>(value_).days;
    case Kind::String: {
        double d = 0;
        if (ParseDouble(std::get<std::string>(value_), d))
            return d;
        break;
    }
    default:
        break;
    }
    throw VariantError("Could not convert variant to Double");
}

DateTime Variant::toDateTime() const {
    if (kind() == Kind::DateTime)
        return std::get<DateTime>(value_);
    return {toDouble()};
}

std::string Variant::toString() const {
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::Bool:
        return std::get<bool>(value_) ? "True" : "False";
    case Kind::Int:
        return std::to_string(std::get<int64_t>(value_));
    case Kind::Double:
        return FormatDouble(std::get<double>(value_));
    case Kind::String:
        return std::get<std::string>(value_);
    case Kind::DateTime: {
        const DateTime dt = std::get<DateTime>(value_);
        // A whole day count prints as a date alone; any fraction adds the time.
        if (dt.days == std::floor(dt.days))
            return FormatDateTime("dd.mm.yyyy", dt);
        return FormatDateTime("dd.mm.yyyy h:nn:ss", dt);
    }
    }
    return {};
}

bool operator==(const Variant& a, const Variant& b) {
    using Kind = Variant::Kind;
    const Kind ka = a.kind(), kb = b.kind();
    if (ka == Kind::Null || kb == Kind::Null)
        return ka == kb;
    // Two strings compare byte for byte, so letter case counts.
    if (ka == Kind::String && kb == Kind::String)
        return std::get<std::string>(a.value_) == std::get<std::string>(b.value_);
    if (ka == Kind::Empty && kb == Kind::Empty)
        return true;
    // Empty against a string compares as text, so Empty equals "" and no other string.
    if ((ka == Kind::Empty && kb == Kind::String) || (ka == Kind::String && kb == Kind::Empty))
        return a.toString() == b.toString();
    // Two ints compare exactly, without a trip through double that could make distinct values
    // above 2^53 equal.
    if (ka == Kind::Int && kb == Kind::Int)
        return std::get<int64_t>(a.value_) == std::get<int64_t>(b.value_);
    // Mixed kinds compare as numbers; toDouble throws for a text that is none.
    return a.toDouble() == b.toDouble();
}

} // namespace text
