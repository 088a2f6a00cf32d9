#pragma once
// A test on its own emulated machine: TOVAN_MACHINE_ROOT points at a
// temporary folder (hives, service state), and the framework is started for a
// program folder inside it, so log lines land there too.
#include "framework/FrameworkStartup.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

class MachineRootTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("TOVAN_MACHINE_ROOT", root_.path().c_str(), 1);
        startup_ = std::make_unique<FrameworkStartup>(layout_.executable);
    }
    void TearDown() override {
        startup_.reset();
        ::unsetenv("TOVAN_MACHINE_ROOT");
    }

    // The machine root with a trailing "/".
    std::string Root() const { return root_.path() + "/"; }
    std::string HiveFile(const std::string& hive = "HKLM") const { return Root() + "Tovan/registry/" + hive + ".xml"; }

    testsupport::TempDir root_;
    testsupport::ProgramLayout layout_{root_};
    std::unique_ptr<FrameworkStartup> startup_;
};
