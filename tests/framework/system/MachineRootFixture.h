#pragma once
// A test on its own emulated machine: TOVAN_MACHINE_ROOT points at the
// test's temporary folder (hives, service state), which also holds the
// program folder and so the day's log. It is set from construction to
// destruction: a fixture's members (a service list read when it is made, a
// kit server) are made before SetUp and go after TearDown, and on the default
// root "/" they would write the machine's registry there.
#include "tests/support/LogFixture.h"
#include "tests/support/ScopedEnv.h"

class MachineRootTest : public LogFixture {
protected:
    // The machine root with a trailing "/".
    std::string Root() const { return root_.path() + "/"; }
    std::string HiveFile(const std::string& hive = "HKLM") const { return Root() + "Tovan/registry/" + hive + ".xml"; }

private:
    testsupport::ScopedEnv machine_{"TOVAN_MACHINE_ROOT", root_.path()};
};
