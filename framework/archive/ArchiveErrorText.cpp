#include "framework/archive/ArchiveErrorText.h"

#include "framework/platform/SystemErrorText.h"

#include <archive.h>
#include <cerrno>

namespace {

// libarchive's error classes (its archive_private.h): a file format error
// is EFTYPE where the system has one, EILSEQ here; "miscellaneous" is -1.
#ifdef EFTYPE
constexpr int kFileFormat = EFTYPE;
#else
constexpr int kFileFormat = EILSEQ;
#endif
constexpr int kMisc = -1;

} // namespace

bool ArchiveErrorIsSystem(archive* a) {
    const int err = archive_errno(a);
    return err > 0 && err != kFileFormat;
}

std::string ArchiveErrorText(archive* a, bool encrypted) {
    const int err = archive_errno(a);
    if (encrypted && (err == kMisc || err == kFileFormat))
        return "неверный пароль архива или архив поврежден";
    if (err == kFileFormat)
        return "архив поврежден или имеет неизвестный формат";
    if (ArchiveErrorIsSystem(a))
        return platform::SystemErrorText(std::error_code(err, std::generic_category()));
    if (err == 0 && archive_error_string(a) == nullptr)
        return "неизвестная ошибка архива";
    // -1 and 0: the library's own checks of what it read failed (a checksum,
    // a size, data beyond an entry's recorded end).
    return "архив поврежден";
}

std::string ArchiveErrorOriginal(archive* a) {
    const char* s = archive_error_string(a);
    std::string text = s != nullptr ? s : "no error text";
    if (ArchiveErrorIsSystem(a))
        text += " (" + std::generic_category().message(archive_errno(a)) + ")";
    return text;
}
