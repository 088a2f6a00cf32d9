#pragma once
// The backup piped into the restore on its own: rcParam with one Firebird 3
// server whose programs lie in a given folder, the copy and the new database
// in <root>/data/, and a converter set for an optimisation with a short watch.
#include "converter/run/TDBConvertor.h"
#include "tests/converter/ConverterFixture.h"

#include <chrono>
#include <filesystem>
#include <memory>

class BackupTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        std::filesystem::create_directories(Data());
    }
    void TearDown() override {
        convertor_.reset();
        ConverterTest::TearDown();
    }

    std::string Data() const { return Root() + "data/"; }
    std::string Copy() const { return Data() + "base_clone.fdb"; }
    std::string Fresh() const { return Data() + "base_fix.fdb"; }
    std::string BackupLog() const { return Data() + "backup.log"; }
    std::string RestoreLog() const { return Data() + "restory.log"; }

    // programDir: the server's folder with trailing "/", where its gbak is.
    TDBConvertor& Prepare(const std::string& programDir) {
        TParam& p = MakeParam();
        p.rFirebirdList->Items.clear();
        auto server = std::make_unique<TFirebirdItem>();
        server->ServiceName = "FirebirdServerDefaultInstance";
        server->FirebirdVer = "3.0.11.33637";
        server->FirebirdDir = programDir;
        TFirebirdItem* item = server.get();
        p.rFirebirdList->Items.push_back(std::move(server));
        p.rDBClone->DBFile = Copy();
        p.rDBFix->DBFile = Fresh();
        convertor_ = std::make_unique<TDBConvertor>(nullptr, nullptr, nullptr);
        convertor_->FBNumOld = convertor_->FBNumNew = 3;
        convertor_->rFBOld = item;
        convertor_->BackupPollInterval = std::chrono::milliseconds(50);
        return *convertor_;
    }

    std::unique_ptr<TDBConvertor> convertor_;
};
