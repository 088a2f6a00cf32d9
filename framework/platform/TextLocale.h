#pragma once
// The character set in which a library of the C world takes the program's
// text. The Firebird client converts connection strings from the calling
// thread's locale character set, and the program's text (file names
// included) is UTF-8 whatever the environment says.
namespace platform {

// While alive, the calling thread's character type locale is UTF-8; the
// previous one comes back when it dies. Other threads are not touched.
class ScopedUtf8TextLocale {
public:
    ScopedUtf8TextLocale();
    ~ScopedUtf8TextLocale();
    ScopedUtf8TextLocale(const ScopedUtf8TextLocale&) = delete;
    ScopedUtf8TextLocale& operator=(const ScopedUtf8TextLocale&) = delete;

private:
    void* previous_ = nullptr;
};

} // namespace platform
