#pragma once
// A program folder with the framework started for it (LogFixture), and the
// day's log read back as messages without time stamp and thread tag.
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class SystemFixture : public LogFixture {
protected:
    std::vector<std::string> Messages() const { return MessagesIn(DayFile()); }
    // The messages of a day's log file; none when it does not exist.
    static std::vector<std::string> MessagesIn(const std::string& dayFile) {
        return testsupport::ReadLogMessages(dayFile);
    }
    bool Logged(const std::string& message) const {
        const auto m = Messages();
        return std::find(m.begin(), m.end(), message) != m.end();
    }
    // The day's log of a program folder (with trailing slash) and program name.
    static std::string DayFileOf(const std::string& programDir, const std::string& name = "dbconvertor") {
        return testsupport::DayLogFile(programDir, name);
    }
    // The env entry that makes a dbc_testhelper log as this program would.
    std::string HelperProgramEnv() const { return HelperProgramEnv(layout_.executable); }
    static std::string HelperProgramEnv(const std::string& executable) {
        return "DBC_TESTHELPER_PROGRAM=" + executable;
    }
};
