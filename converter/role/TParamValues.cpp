/*
 * Checks the tool's parameter texts: Delay parses "timeout", and each Refusal function turns a
 * check into the reason text, empty when the value is accepted.
 */
#include "converter/role/TParamValues.h"

#include <charconv>

namespace paramvalues {

std::optional<std::chrono::seconds> Delay(const std::string& cfTimeout) {
    if (cfTimeout.empty())
        return std::chrono::seconds(0);
    long long seconds = -1;
    const char* end = cfTimeout.data() + cfTimeout.size();
    // from_chars accepts no '+' or leading spaces, and ptr != end rejects trailing text, so "5s"
    // and " 5" give nullopt.
    const auto [ptr, ec] = std::from_chars(cfTimeout.data(), end, seconds);
    if (ec != std::errc() || ptr != end || seconds < 0 || seconds > kMaxDelaySeconds)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::string FirebirdNumRefusal(const std::string& cfValue) {
    // Only the first character is checked, so "3.0" and "4x" both pass.
    if (cfValue.empty() || (cfValue[0] >= '0' && cfValue[0] <= '9'))
        return {};
    return "версия Firebird должна начинаться с цифры (например, 3 или 4)";
}

std::string TimeoutRefusal(const std::string& cfValue) {
    if (Delay(cfValue))
        return {};
    return "задержка задается целым числом секунд от 0 до " + std::to_string(kMaxDelaySeconds);
}

} // namespace paramvalues
