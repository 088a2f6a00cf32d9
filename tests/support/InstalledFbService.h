#pragma once
// A Firebird kit installed on the emulated machine the way the program
// installs one, and run as its service:
//   - the built kit is copied to <ProgramW6432Dir>/Firebird/<kit> of the
//     machine root that TOVAN_MACHINE_ROOT names when the object is made;
//   - the kit's own instsvc registers it as FirebirdServer<instance>
//     ("install -name", "install -c -name" for the 2.5 kit in bin/);
//   - firebird.conf gets a free port of 127.0.0.1 (never 3050);
//   - the service is started through the service manager and the port is
//     waited for (unless start is false).
// The destructor stops the service (killing only the service's own process
// when it will not stop) and removes the service when it is still there. It
// acts on the machine root it was made for, even if the test has moved on.
//
//   InstalledFbService fb3("Firebird_3_x64");           // V3vok, running
//   InstalledFbService fb4("Firebird_4_x64", "Other");  // relabelled 4, own instance
//   fb3.Isql("create database '" + fb3.Address(db) + "';\n");
#include <string>

namespace testsupport {

class InstalledFbService {
public:
    // instance: empty means the program's own name for the kit's version ("V3vok").
    explicit InstalledFbService(const std::string& kitName = "Firebird_3_x64", const std::string& instance = "",
                                bool start = true);
    ~InstalledFbService();
    InstalledFbService(const InstalledFbService&) = delete;
    InstalledFbService& operator=(const InstalledFbService&) = delete;

    // Through the service manager; both throw when the service does not get there.
    void Start();
    void Stop();

    const std::string& kitDir() const { return kitDir_; }         // without trailing "/"
    const std::string& programDir() const { return programDir_; } // the kit, or its bin/
    const std::string& instance() const { return instance_; }
    const std::string& serviceName() const { return serviceName_; }
    // The port set at installation; a test that moves the server says so with SetPortSeen.
    int port() const { return port_; }
    void SetPortSeen(int port) { port_ = port; }

    // "127.0.0.1/<port>:<file>"
    std::string Address(const std::string& databaseFile) const;
    // isql of the kit as SYSDBA; throws with the output when it fails.
    std::string Isql(const std::string& script, const std::string& database = "") const;

private:
    void Cleanup() noexcept;

    std::string machineRoot_;
    std::string kitDir_;
    std::string programDir_;
    std::string instance_;
    std::string serviceName_;
    int port_ = 0;
};

// Waits up to 10 s until something listens on 127.0.0.1:port (listening
// true) or nothing does (false); whether that came.
bool WaitListening(int port, bool listening);

} // namespace testsupport
