#include "tests/support/FixtureDatabase.h"

#include "tests/support/FbInstance.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string ReadScript() {
    std::ifstream in(DBC_FIXTURE_SQL, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("no fixture script ") + DBC_FIXTURE_SQL);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds an exclusive lock on a file while alive: test processes run in
// parallel and only one of them builds the master copy.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path);
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

void Build(const std::string& script, const std::string& master) {
    TempDir work;
    const std::string file = work / kFixtureRelativePath;
    fs::create_directories(fs::path(file).parent_path());
    {
        FbInstance server(work.path());
        server.Isql("SET NAMES UTF8;\nCREATE DATABASE '" + server.Address(file) +
                    "' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1251;\n" + script);
    } // the server ends here and lets go of the file
    const std::string part = master + ".part";
    fs::remove(part);
    fs::copy_file(file, part);
    fs::rename(part, master);
}

// The master copy for this script's text, built when missing.
std::string Master() {
    const std::string script = ReadScript();
    const fs::path cache = DBC_FIXTURE_CACHE_DIR;
    fs::create_directories(cache);
    const std::string master =
        (cache / ("fixture-" + std::to_string(std::hash<std::string>{}(script)) + ".fdb")).string();
    FileLock lock((cache / "lock").string());
    if (!fs::exists(master)) Build(script, master);
    return master;
}

} // namespace

void CopyFixtureDatabase(const std::string& target) {
    static const std::string master = Master();
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(master, target); // fails when the target exists
}

std::string MakeFixtureDatabase(const std::string& parentDir) {
    const std::string target = parentDir + "/" + kFixtureRelativePath;
    CopyFixtureDatabase(target);
    return target;
}

} // namespace testsupport
