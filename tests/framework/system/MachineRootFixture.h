#pragma once
// A test on its own emulated machine: TOVAN_MACHINE_ROOT points at the
// test's temporary folder (hives, service state), which also holds the
// program folder and so the day's log.
#include "tests/support/LogFixture.h"

#include <cstdlib>

class MachineRootTest : public LogFixture {
protected:
    void SetUp() override {
        ::setenv("TOVAN_MACHINE_ROOT", root_.path().c_str(), 1);
        LogFixture::SetUp();
    }
    void TearDown() override {
        LogFixture::TearDown();
        ::unsetenv("TOVAN_MACHINE_ROOT");
    }

    // The machine root with a trailing "/".
    std::string Root() const { return root_.path() + "/"; }
    std::string HiveFile(const std::string& hive = "HKLM") const { return Root() + "Tovan/registry/" + hive + ".xml"; }
};
