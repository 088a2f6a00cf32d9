#pragma once
// A program folder in a temporary directory with the framework started for it,
// so the day's log lands in <tmp>/Tovan/Convertor/Logs/.
#include "framework/FrameworkStartup.h"
#include "framework/text/DateTime.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class LogFixture : public testing::Test {
protected:
    void SetUp() override { startup_ = std::make_unique<FrameworkStartup>(layout_.executable); }
    void TearDown() override { startup_.reset(); }

    std::string LogsDir() const { return layout_.programDir + "Logs/"; }
    std::string DayFile(const std::string& name = "dbconvertor") const {
        return testsupport::DayLogFile(layout_.programDir, name);
    }

    // The lines of the day's default log, without the time stamp (23 characters and a blank).
    std::vector<std::string> LogTail() const {
        std::vector<std::string> out;
        for (const auto& l : testsupport::ReadLogLines(DayFile()))
            out.push_back(l.size() > 24 ? l.substr(24) : l);
        return out;
    }

    testsupport::TempDir root_;
    testsupport::ProgramLayout layout_{root_};
    std::unique_ptr<FrameworkStartup> startup_;
};
