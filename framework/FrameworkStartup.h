#pragma once
// Start-up and shutdown of the framework's units, in their fixed order: the
// main thread is recorded, the log unit learns the default log name and the
// program folder, the query helpers' cache is created, the timer thread
// starts, the small units set their state (search client, mail, rights,
// counters), and the log thread starts last. Shutdown runs in reverse: the
// log thread first, then the small units release theirs (barcode reader and
// background threads included), the timer thread ends with every timer, the
// cache goes and the log unit forgets its names.
#include <string>

class FrameworkStartup {
public:
    // executablePath: empty means the running executable; tests pass a path in
    // a temporary folder to give the process another program folder.
    explicit FrameworkStartup(const std::string& executablePath = "");
    ~FrameworkStartup();
    FrameworkStartup(const FrameworkStartup&) = delete;
    FrameworkStartup& operator=(const FrameworkStartup&) = delete;
};
