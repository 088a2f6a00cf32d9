/*
 * Stores each service's record as "key=value" lines and judges which recorded state still holds.
 * Controllers use StateFile: Lock creates the folder and file and waits for an exclusive flock,
 * Read parses the whole file and Write replaces its text in place. ReadRecord gives readers their
 * own read-only descriptor under a shared flock, so a read waits out any writer. EffectiveState
 * checks a record against the current boot and whether its supervisor and process are alive.
 */
#include "framework/platform/posix/ServiceState.h"

#include "framework/platform/FileShare.h"
#include "framework/platform/MachineRoot.h"
#include "framework/platform/Processes.h"
#include "framework/platform/SystemError.h"
#include "framework/text/CaseFold.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace platform::svc {

namespace {

// Reading with pread from offset 0 makes the result independent of the file position that Write
// moves; a read error ends the text early instead of failing.
std::string ReadAll(int fd) {
    std::string text;
    char buf[1024];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// "1234 5678" gives pid 1234 and start time 5678; if either number fails to parse, the default
// identity is returned.
ProcessIdentity ParseIdentity(const std::string& value) {
    ProcessIdentity id;
    std::istringstream in(value);
    in >> id.pid >> id.startTime;
    return in ? id : ProcessIdentity{};
}

// Lines without '=' and unknown keys are skipped, and a missing key keeps its default, so an empty
// file reads as a stopped record; a state number outside 0..Paused leaves the state as it was.
ServiceRecord Parse(const std::string& text) {
    ServiceRecord rec;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "state") {
            const int n = std::atoi(value.c_str());
            if (n >= 0 && n <= static_cast<int>(ServiceState::Paused))
                rec.state = static_cast<ServiceState>(n);
        } else if (key == "boot") {
            rec.boot = value;
        } else if (key == "supervisor") {
            rec.supervisor = ParseIdentity(value);
        } else if (key == "process") {
            rec.process = ParseIdentity(value);
        } else if (key == "exit") {
            rec.exitCode = std::atoi(value.c_str());
        }
    }
    return rec;
}

std::string Format(const ServiceRecord& rec) {
    auto id = [](const ProcessIdentity& p) { return std::to_string(p.pid) + " " + std::to_string(p.startTime); };
    return "state=" + std::to_string(static_cast<int>(rec.state)) + "\nboot=" + rec.boot +
           "\nsupervisor=" + id(rec.supervisor) + "\nprocess=" + id(rec.process) +
           "\nexit=" + std::to_string(rec.exitCode) + "\n";
}

} // namespace

// A Running record whose boot id differs from the current one reads as Stopped without its pids
// being checked, since those pids may now name other processes.
ServiceState EffectiveState(const ServiceRecord& rec) {
    if (rec.state == ServiceState::Stopped || rec.boot != BootId())
        return ServiceState::Stopped;
    if (IsAlive(rec.supervisor))
        return rec.state;
    // A service whose supervisor was killed still runs while its process does;
    // nobody is left to tell it running once started.
    if (IsAlive(rec.process))
        return rec.state == ServiceState::StartPending ? ServiceState::Running : rec.state;
    // Start requested, supervisor not yet recorded: the starter holds the
    // lock until it is, so a reader never sees this; a crashed starter left it.
    return ServiceState::Stopped;
}

std::string ServicesDir() { return MachineRoot() + "Tovan/services/"; }

// Only ASCII letters are upper-cased, so "MySvc" and "MYSVC" share one file.
std::string ServiceFileBase(const std::string& name) { return ServicesDir() + text::UpperAscii(name); }

StateFile StateFile::Lock(const std::string& name, std::error_code& ec) {
    std::filesystem::create_directories(ServicesDir(), ec);
    if (ec)
        return {};
    StateFile file;
    file.fd_ = OpenFd(ServiceFileBase(name) + ".state", O_RDWR | O_CREAT, 0644, ec);
    if (!file.fd_)
        return {};
    if (!Flock(file.fd(), LOCK_EX, ec))
        return {};
    return file;
}

StateFile StateFile::Adopt(UniqueFd fd) {
    StateFile file;
    file.fd_ = std::move(fd);
    return file;
}

ServiceRecord StateFile::Read() const { return Parse(ReadAll(fd())); }

bool StateFile::Write(const ServiceRecord& rec, std::error_code& ec) {
    const std::string text = Format(rec);
    // ftruncate leaves the file position alone, so rewinding puts the new text at offset 0 instead
    // of after a gap the length of the old text.
    if (::ftruncate(fd(), 0) != 0 || ::lseek(fd(), 0, SEEK_SET) != 0) {
        ec = Errno();
        return false;
    }
    return WriteAll(fd(), text.data(), text.size(), ec);
}

ServiceRecord ReadRecord(const std::string& name, std::error_code& ec) {
    UniqueFd fd = OpenFd(ServiceFileBase(name) + ".state", O_RDONLY, 0, ec);
    if (!fd) {
        // A missing state file reads as a default, stopped record with no error.
        if (ec == std::errc::no_such_file_or_directory)
            ec.clear();
        return {};
    }
    if (!Flock(fd.get(), LOCK_SH, ec))
        return {};
    return Parse(ReadAll(fd.get()));
}

} // namespace platform::svc
