#pragma once
// A program folder with the framework started (the log lands in its Logs/),
// HTTP settings that keep every request on loopback, the pauses between
// attempts recorded instead of slept, and a test CA trusted by the client.
#include "tests/support/LogFixture.h"
#include "tests/support/ScopedHttpSettings.h"
#include "tests/support/TestPki.h"

#include <filesystem>
#include <mutex>
#include <vector>

class HttpFixture : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        settings_->CaFile = pki_.RootFile();
        settings_->Pause = [this](int ms) {
            std::lock_guard lock(pausesMutex_);
            pauses_.push_back(ms);
        };
        settings_.Apply();
    }

    std::vector<int> Pauses() {
        std::lock_guard lock(pausesMutex_);
        return pauses_;
    }
    std::vector<std::string> LogLines() const {
        if (!std::filesystem::exists(DayFile()))
            return {};
        return testsupport::ReadLogLines(DayFile());
    }
    // The log lines without their time stamp and thread tag.
    std::vector<std::string> LogTexts() const { return testsupport::ReadLogMessages(DayFile()); }

    testsupport::TestPki pki_{root_.path()};
    testsupport::ScopedHttpSettings settings_;
    std::mutex pausesMutex_;
    std::vector<int> pauses_;
};
