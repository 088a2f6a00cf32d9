/*
 * Makes a uniquely named folder with mkdtemp under TMPDIR or /tmp, and removes it with all its
 * contents on destruction, ignoring errors. ProgramLayout creates the program folder inside it.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace {

std::string DefaultBase() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR both give /tmp.
    return base && *base ? base : "/tmp";
}

} // namespace

TempDir::TempDir() : TempDir(DefaultBase()) {}

TempDir::TempDir(const std::string& base) {
    std::string templ = base + "/dbc-test-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ProgramLayout::ProgramLayout(const TempDir& root) {
    // programDir ends in "/", so executable is a plain concatenation.
    programDir = root / "Tovan/Convertor/";
    std::filesystem::create_directories(programDir);
    executable = programDir + "dbconvertor";
}

} // namespace testsupport
