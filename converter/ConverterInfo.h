#pragma once
#include <string>

// The application's title; a second copy of the program is refused by it.
inline constexpr const char* kApplicationTitle = "Тован Конвертор БД";
