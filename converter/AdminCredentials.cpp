#include "converter/AdminCredentials.h"

#include <cstdlib>

namespace admin {

std::string plumtrees() {
    const char* env = std::getenv("ISC_PASSWORD");
    return env != nullptr && *env != '\0' ? env : kDefaultPassword;
}

} // namespace admin
