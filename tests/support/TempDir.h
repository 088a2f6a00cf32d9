#pragma once
// A temporary folder removed with everything in it when the object dies.
#include <string>

namespace testsupport {

class TempDir {
public:
    // Under TMPDIR (else /tmp).
    TempDir();
    // Under base, e.g. "/dev/shm" for another file system.
    explicit TempDir(const std::string& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing slash.
    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// The layout a test installs the program into: <root>/Tovan/Convertor/dbconvertor.
struct ProgramLayout {
    explicit ProgramLayout(const TempDir& root);
    std::string programDir; // with trailing slash
    std::string executable;
};

} // namespace testsupport
