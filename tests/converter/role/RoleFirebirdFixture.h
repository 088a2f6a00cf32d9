#pragma once
// A database role against a real server: the Firebird 3 kit installed and
// running as the service FirebirdServerV3vok of a temporary machine, the
// product's client folder of version 3 filled from the kit builder's client
// package, and a copy of the fixture database (Cyrillic path with a blank).
#include "converter/role/TDBSysInfo.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/ServiceFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/ScopedHttpSettings.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class RoleFirebirdTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        fb_ = std::make_unique<testsupport::InstalledFbService>("Firebird_3_x64");
        client_ = testsupport::CopyKit("firebird_3_client", Root() + "Tovan/Firebird") + "/libfbclient.so";
        list_ = std::make_unique<TFirebird>();
        db_ = testsupport::MakeFixtureDatabase(root_.path());
    }
    void TearDown() override {
        list_.reset();
        fb_.reset();
        ServiceTest::TearDown();
    }

    // A role of the fixture database (or the file) on the server's port;
    // its pauses are recorded, not slept.
    std::unique_ptr<TDBSysInfo> Role(const std::string& file = "", const std::string& version = "3",
                                     const std::string& caption = "Исходная") {
        auto role = std::make_unique<TDBSysInfo>(caption, "127.0.0.1", Port(), "", "SYSDBA",
                                                 testsupport::FbPassword(), version, file.empty() ? db_ : file,
                                                 list_->FindByFBNum(3), list_.get());
        role->Pause = [this](std::chrono::milliseconds ms) { pauses_.push_back(ms); };
        return role;
    }
    std::string Port() const { return std::to_string(fb_->port()); }
    std::vector<std::string> Log() const { return testsupport::ReadLogMessages(DayFile()); }

    // No download server unless a test starts one.
    testsupport::ScopedHttpSettings http_;
    std::unique_ptr<testsupport::InstalledFbService> fb_;
    std::unique_ptr<TFirebird> list_;
    std::string client_;
    std::string db_;
    std::vector<std::chrono::milliseconds> pauses_;
};
