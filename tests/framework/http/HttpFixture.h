#pragma once
// A program folder with the framework started (the log lands in its Logs/),
// HTTP settings that keep every request on loopback, the pauses between
// attempts recorded instead of slept, and a test CA trusted by the client.
#include "framework/FrameworkStartup.h"
#include "framework/text/DateTime.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedHttpSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

class HttpFixture : public testing::Test {
protected:
    void SetUp() override {
        startup_ = std::make_unique<FrameworkStartup>(layout_.executable);
        settings_->CaFile = pki_.RootFile();
        settings_->Pause = [this](int ms) {
            std::lock_guard lock(pausesMutex_);
            pauses_.push_back(ms);
        };
        settings_.Apply();
    }
    void TearDown() override { startup_.reset(); }

    std::vector<int> Pauses() {
        std::lock_guard lock(pausesMutex_);
        return pauses_;
    }
    std::vector<std::string> LogLines() const {
        const auto p = text::DecodeDateTime(text::Now());
        const std::string file = layout_.programDir + "Logs/dbconvertor" + std::to_string(p.year) + "_" +
                                 std::to_string(p.month) + "_" + std::to_string(p.day) + ".txt";
        if (!std::filesystem::exists(file))
            return {};
        return testsupport::ReadLogLines(file);
    }
    // The log lines without their time stamp and thread tag.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> out;
        for (const auto& line : LogLines()) {
            const auto tagEnd = line.find("] ");
            out.push_back(tagEnd == std::string::npos ? line : line.substr(tagEnd + 2));
        }
        return out;
    }

    testsupport::TempDir root_;
    testsupport::ProgramLayout layout_{root_};
    testsupport::TestPki pki_{root_.path()};
    testsupport::ScopedHttpSettings settings_;
    std::unique_ptr<FrameworkStartup> startup_;
    std::mutex pausesMutex_;
    std::vector<int> pauses_;
};
