#include "framework/platform/TextLocale.h"

#include <clocale>
#include <locale.h>

namespace platform {

namespace {

// One locale object for the process, made on first use and kept to the end
// (threads may still run with it when static objects are destroyed).
locale_t Utf8Ctype() {
    static const locale_t utf8 = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr)
                   ? l
                   : ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }();
    return utf8;
}

} // namespace

ScopedUtf8TextLocale::ScopedUtf8TextLocale() {
    const locale_t utf8 = Utf8Ctype();
    if (utf8 != static_cast<locale_t>(nullptr)) previous_ = ::uselocale(utf8);
}

ScopedUtf8TextLocale::~ScopedUtf8TextLocale() {
    if (previous_ != nullptr) ::uselocale(static_cast<locale_t>(previous_));
}

} // namespace platform
