// The copy's own failure, which no system error number names.
#include "framework/platform/FileOps.h"

namespace platform {

namespace {

class CopyCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "copy"; }
    std::string message(int) const override {
        return "Исходный файл закончился раньше своего размера: он уменьшился во время копирования или его "
               "файловая система сообщает неверный размер";
    }
};

} // namespace

std::error_code SourceEndedEarly() {
    static const CopyCategory category;
    return {1, category};
}

} // namespace platform
