/*
 * Walks the line once, tracking whether an argument has begun and whether a quote is open. An
 * unquoted blank or tab closes the current argument. A run of backslashes is counted first and
 * then settled by whether a quote follows it.
 */
#include "framework/platform/CommandLine.h"

namespace platform {

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg)
                args.push_back(std::move(current));
            current.clear();
            inArg = false;
            ++i;
            continue;
        }
        // A quote alone marks an argument as begun, so "" yields one empty argument.
        inArg = true;
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') {
                ++n;
                ++i;
            }
            // For example, x\\\"y has three backslashes before a quote, which give one backslash
            // and a literal quote: x\"y.
            if (i < line.size() && line[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else
            current += c;
        ++i;
    }
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

} // namespace platform
