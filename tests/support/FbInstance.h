#pragma once
// A private Firebird server for one test: a copy of a built kit in a folder
// of the test, on a free port of 127.0.0.1, started directly (not as a
// service) and stopped by its own pid when the object dies.
#include "tests/support/FbKits.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class FbInstance {
public:
    // Copies the kit (default Firebird_3_x64) into parentDir and starts it on
    // the port (0: a free one). The server ends with the thread that started
    // it (construct it on the test's main thread), so a killed test leaves no
    // server behind.
    explicit FbInstance(const std::string& parentDir, const std::string& kitName = "Firebird_3_x64", int port = 0);
    ~FbInstance();
    FbInstance(const FbInstance&) = delete;
    FbInstance& operator=(const FbInstance&) = delete;

    void Start();
    void Stop();
    bool Running() const { return pid_ > 0; }

    int port() const { return port_; }
    // The server's process while it runs.
    pid_t pid() const { return pid_; }
    const std::string& kitDir() const { return kitDir_; }
    // The client library of the kit.
    std::string clientLibrary() const { return kitDir_ + "/libfbclient.so"; }
    // "127.0.0.1/<port>:<file>", the connection string of a database of this server.
    std::string Address(const std::string& databaseFile) const;

    // Runs an isql script through the kit's isql as SYSDBA; throws with the
    // output when isql fails. database may be empty when the script connects itself.
    std::string Isql(const std::string& script, const std::string& database = "") const;
    // Creates an empty database (WIN1251 by default) through the server.
    void CreateDatabase(const std::string& databaseFile, const std::string& charset = "WIN1251") const;

private:
    std::string kitDir_;
    std::string programDir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// Runs an isql script through the isql of a kit's program folder as SYSDBA
// (password in the child's environment: the kits' own unless given),
// connected to connectTo when it is not empty; throws with the output when
// isql fails.
std::string KitIsql(const std::string& programDir, const std::string& script, const std::string& connectTo = "",
                    const std::string& password = FbPassword());

// Runs a program with arguments and extra environment (overriding the process's own); returns its exit
// status and collects stdout+stderr. stdinText is written to its input.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnv, const std::string& stdinText, std::string& output);

} // namespace testsupport
