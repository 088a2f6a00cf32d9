/*
 * Runs programs with piped input and output and keeps a private Firebird server alive for one
 * test. RunProgram feeds a child's input from a writer thread while it reads stdout and stderr,
 * and KitIsql runs the kit's isql through it. FbInstance copies a kit, writes its port into it,
 * forks the server and polls until it listens; Stop and the destructor end and reap it, leaving
 * pid_ at -1 whenever no child is known.
 */
#include "tests/support/FbInstance.h"

#include "framework/platform/Spawn.h"
#include "tests/support/FbKits.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/prctl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Firebird takes file names in its locale's character set: without a UTF-8
// locale a database path with Cyrillic letters loses them.
const char* const kUtf8Locale = "LC_ALL=C.UTF-8";

// A null-terminated array of the strings' texts, for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The process's environment with the given "NAME=value" entries in place of
// (or in addition to) its own; prepared before a fork, whose child only execs.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // name keeps its '=', so the extra LC_ALL=C.UTF-8 replaces LC_ALL=POSIX but not LC_ALLX=1;
        // an entry without '=' gets an empty name, which any extra matches.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : extraEnv)
            replaced = replaced || extra.rfind(name, 0) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return env;
}

} // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv, const std::string& stdinText, std::string& output) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    platform::UniqueFd inRead(in[0]), inWrite(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    platform::UniqueFd outRead(out[0]), outWrite(out[1]);

    platform::SpawnRequest request;
    request.argv = {program};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.env = extraEnv;
    request.fds = {{inRead.get(), 0}, {outWrite.get(), 1}, {outWrite.get(), 2}};
    request.newProcessGroup = false;
    request.stdinNull = false;
    std::error_code ec;
    platform::ChildProcess child = platform::Spawn(request, ec);
    // The parent's copies of the child's pipe ends close at once: while outWrite stays open here,
    // the read loop below would never see end of file.
    inRead.reset();
    outWrite.reset();
    if (ec)
        throw std::runtime_error("cannot start " + program + ": " + ec.message());

    // Writing on another thread keeps a large input from blocking on a full pipe while the program
    // blocks on full output; the thread owns inWrite, so the program sees end of input when the
    // thread ends.
    std::thread writer([fd = std::move(inWrite), &stdinText] {
        size_t done = 0;
        while (done < stdinText.size()) {
            const ssize_t n = ::write(fd.get(), stdinText.data() + done, stdinText.size() - done);
            // A failed write other than an interruption, such as the program having closed its
            // input, drops the rest of the input.
            if (n <= 0 && errno != EINTR)
                break;
            if (n > 0)
                done += static_cast<size_t>(n);
        }
    });
    output.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(outRead.get(), buf, sizeof buf);
        if (n > 0)
            output.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    writer.join();
    return child.Wait();
}

FbInstance::FbInstance(const std::string& parentDir, const std::string& kitName, int port) {
    kitDir_ = CopyKit(kitName, parentDir);
    // The firebird binary decides whether the kit's programs sit in bin/ or at the top of the kit
    // folder.
    programDir_ = fs::exists(kitDir_ + "/bin/firebird") ? kitDir_ + "/bin" : kitDir_;
    port_ = port != 0 ? port : FreeTcpPort();
    SetKitPort(kitDir_, port_);
    Start();
}

FbInstance::~FbInstance() { Stop(); }

void FbInstance::Start() {
    if (pid_ > 0)
        return;
    const std::string server = programDir_ + "/firebird";
    // Prepared before the fork: the child only execs.
    std::vector<std::string> envStore = EnvironmentWith({kUtf8Locale});
    std::vector<char*> envp = Pointers(envStore);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork for " + server);
    if (pid_ == 0) {
        // The server dies with the test process, so a test killed at its
        // time-out leaves no server behind; its own process group keeps it
        // apart from the terminal's signals.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would send no signal; the child then has
        // another parent and exits instead of becoming a stray server.
        if (::getppid() != parent)
            ::_exit(127);
        ::execle(server.c_str(), server.c_str(), static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    // Up to 200 checks 50 ms apart, about ten seconds; a child that exits meanwhile is reaped and
    // reported at once.
    for (int i = 0; i < 200; ++i) {
        if (PortListening(port_))
            return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("Firebird server of " + kitDir_ + " ended at start");
        }
        std::this_thread::sleep_for(50ms);
    }
    // Stopped before the throw because a throw from the constructor skips the destructor.
    Stop();
    throw std::runtime_error("Firebird server of " + kitDir_ + " does not listen on " + std::to_string(port_));
}

void FbInstance::Stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string FbInstance::Address(const std::string& databaseFile) const { return ServerAddress(port_, databaseFile); }

std::string KitIsql(const std::string& programDir, const std::string& script, const std::string& connectTo,
                    const std::string& password) {
    std::vector<std::string> args{"-q", "-bail"};
    if (!connectTo.empty())
        args.push_back(connectTo);
    std::string output;
    const int rc =
        RunProgram(programDir + "/isql", args, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + password, kUtf8Locale}, script,
                   output);
    if (rc != 0)
        throw std::runtime_error("isql failed (" + std::to_string(rc) + "): " + output);
    return output;
}

std::string FbInstance::Isql(const std::string& script, const std::string& database) const {
    return KitIsql(programDir_, script, database.empty() ? "" : Address(database));
}

void FbInstance::CreateDatabase(const std::string& databaseFile, const std::string& charset) const {
    Isql("create database '" + Address(databaseFile) + "' default character set " + charset + ";\ncommit;\n");
}

} // namespace testsupport
