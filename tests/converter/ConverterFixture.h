#pragma once
// A test on its own emulated machine with the program installed at
// <root>/Tovan/Convertor/ and the product's database list at <root>/Tovan/tovan.xml;
// rcParam is made by MakeParam and freed with the test.
#include "converter/role/TParam.h"
#include "framework/log/ThreadLog.h"
#include "tests/converter/RoleLog.h"
#include "tests/framework/system/MachineRootFixture.h"
#include "tests/support/FileBytes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class ConverterTest : public MachineRootTest {
protected:
    void TearDown() override {
        param_.reset();
        MachineRootTest::TearDown();
    }

    std::string ListFile() const { return root_.path() + "/Tovan/tovan.xml"; }
    // The run's journal beside the program.
    std::string JournalFile() const { return layout_.programDir + "dbconvertor.journal"; }
    // The list with these "Base" elements (or any text) under its root element.
    void WriteList(const std::string& bases) const {
        testsupport::WriteBytes(ListFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bases>\n" + bases + "</Bases>\n");
    }
    static std::string Base(const std::string& alias, const std::string& file, const std::string& server = "",
                            const std::string& extra = "") {
        return "  <Base AliasBase=\"" + alias + "\" FilePath=\"" + file + "\" Server=\"" + server +
               "\" firebird_ver=\"3.0\" " + extra + "/>\n";
    }

    TParam& MakeParam(std::vector<std::string> args = {}) {
        param_.reset();
        param_ = std::make_unique<TParamScope>(std::move(args), layout_.executable);
        return **param_;
    }

    // The log's messages without time stamp and thread tag; lines still
    // queued for the log thread are written first.
    std::vector<std::string> Messages() const {
        StopLogThread();
        StartLogThread();
        return testsupport::ReadLogMessages(DayFile());
    }
    bool Logged(const std::string& message) const { return HasLine(Messages(), message); }
    // A message that spans lines (CR LF inside) is found in the joined log.
    bool LoggedText(const std::string& text) const {
        std::string all;
        for (const std::string& m : Messages())
            all += m + "\r\n";
        return all.find(text + "\r\n") != std::string::npos;
    }
    // Every message that begins with the text.
    std::vector<std::string> LoggedStarting(const std::string& head) const {
        std::vector<std::string> found;
        for (const std::string& m : Messages())
            if (m.starts_with(head))
                found.push_back(m);
        return found;
    }

    std::unique_ptr<TParamScope> param_;
};
