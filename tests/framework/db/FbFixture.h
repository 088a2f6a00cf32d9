#pragma once
// A private Firebird 3 server, a copy of the fixture database at a path
// with Cyrillic letters and a blank, and the framework started for a
// program folder of the test (so its log can be read).
#include "framework/db/rConDB.h"
#include "tests/support/FbInstance.h"
#include "tests/support/FbKits.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/LogFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class FbFixture : public LogFixture {
protected:
    // Connects through the kit's client (or the given library) as SYSDBA.
    void Connect(TConDB& con, const std::string& charSet = "WIN1251", const std::string& library = "",
                 const std::string& file = "") {
        con.Connect("127.0.0.1", std::to_string(fb_.port()), charSet, "SYSDBA", testsupport::FbPassword(),
                    file.empty() ? db_ : file, library.empty() ? fb_.clientLibrary() : library);
    }

    // Log lines without their time stamp and thread tag, from line `from` on.
    std::vector<std::string> LogMessages(size_t from = 0) const {
        std::vector<std::string> out = testsupport::ReadLogMessages(DayFile());
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size())));
        return out;
    }
    size_t LogMark() const { return LogMessages().size(); }

    testsupport::FbInstance fb_{root_.path()};
    std::string db_ = testsupport::MakeFixtureDatabase(root_.path());
};
