// tovan-svchost <service name>
// The supervisor of one running service, started by the service manager
// (framework/platform/posix/ServiceManager_sys.cpp) in a session of its own,
// with the service's state file, locked, as fd 3 and the pipe on which the
// manager waits for its answer as fd 4. Not meant to be run by hand.
#include "tools/svchost/Supervisor.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 || ::fcntl(3, F_GETFD) < 0 || ::fcntl(4, F_GETFD) < 0) {
        std::fprintf(stderr, "usage: %s <service name>  (started by the service manager)\n", argv[0]);
        return 2;
    }
    for (int fd : {3, 4})
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::umask(022);
    ::chdir("/");
    // The manager reaps this first process at once; the supervisor goes on in
    // the child, a child of no caller of ours.
    const pid_t pid = ::fork();
    if (pid < 0) {
        const char answer[] = "1359\n";
        (void)::write(4, answer, sizeof answer - 1);
        return 1;
    }
    if (pid > 0)
        ::_exit(0);
    Supervisor supervisor(argv[1], platform::svc::StateFile::Adopt(platform::UniqueFd(3)), platform::UniqueFd(4));
    return supervisor.Run();
}
