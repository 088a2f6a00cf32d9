#pragma once
// The include directives of a C/C++ source as GCC's preprocessor finds them:
// a leading UTF-8 BOM dropped, backslash-newlines spliced (spaces before the
// newline allowed), CR LF and a lone CR ending a line, each comment replaced
// by one space (so a comment may join lines), and nothing read inside string,
// character or raw string literals. A directive is "#" or "%:", then include,
// include_next or import. Trigraphs are not read: C++17 dropped them.
#include <string>
#include <vector>

namespace layers {

struct Directive {
    int line;            // of the "#", from 1
    std::string operand; // what follows the directive's name, trimmed
};

std::vector<Directive> IncludeDirectives(const std::string& text);

} // namespace layers
