#pragma once
// A test on its own machine with the download server of the built kits
// (loopback HTTPS, test CA) and the log read without time stamps.
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KitDownloadServer.h"

#include <algorithm>
#include <string>
#include <vector>

class KitServerTest : public MachineRootTest {
protected:
    // The day's log lines without time stamp and thread tag.
    std::vector<std::string> Log() const { return testsupport::ReadLogMessages(DayFile()); }
    bool Logged(const std::string& line) const {
        const auto log = Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // The product clients' folder and the server kits' folder.
    std::string Base() const { return Root() + "Tovan/Firebird/"; }
    std::string Kits() const { return Root() + "opt/Firebird/"; }
    // A built file of the kits.
    static std::string Built(const std::string& rel) { return testsupport::FbKitsDir() + "/" + rel; }

    testsupport::KitDownloadServer server_{root_.path()};
};
