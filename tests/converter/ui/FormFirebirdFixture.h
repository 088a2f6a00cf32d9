#pragma once
// The Firebird window on a test's own machine: rcParam made for the test's
// program folder (MakeParam, after the services are registered), the window
// shown offscreen, its questions answered and recorded, its messages caught
// and its 5-second waits recorded instead of slept.
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdItem.h"
#include "converter/ui/TFormFirebird.h"
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/log/FuncsMsg.h"
#include "framework/qt/ModalHooks.h"
#include "framework/system/T_Service.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

template <class Base = ConverterTest>
class FormFirebirdFixture : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        SetInfMessageHandler({[this](const std::string& text, TMsgDlgType, uint32_t) { messages_.push_back(text); },
                              [this](const std::string& text, const std::string&, TMsgDlgType) { messages_.push_back(text); }});
    }
    void TearDown() override {
        form_.reset();
        SetInfMessageHandler({});
        testsupport::InstallModalGuards();
        Base::TearDown();
    }

    // Every question is answered so and recorded.
    void Answer(QMessageBox::StandardButton answer) {
        ModalHooks::SetQuestionAnswerer([this, answer](const ModalHooks::Question& q) {
            questions_.push_back(q);
            return answer;
        });
    }

    // The window over rcParam's list, prepared and shown.
    TFormFirebird& Open() {
        form_ = std::make_unique<TFormFirebird>();
        form_->Pause = [this](std::chrono::milliseconds ms) {
            waits_.push_back(ms);
            if (hold_)
                hold_(ms);
        };
        form_->resize(1120, 580);
        form_->ActFormInitExecute();
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        return *form_;
    }

    // A server folder with the executable's version and a firebird.conf
    // (one folder up for bin/), registered as the instance's service
    // ("Firebird Server - <instance>" unless displayName says otherwise).
    void Register(const std::string& instance, const std::string& rel, const std::string& version,
                  const std::string& port, TJclServiceStartType startType = TJclServiceStartType::sstAuto,
                  const std::string& displayName = "") {
        const std::string dir = this->Root() + rel;
        std::filesystem::create_directories(dir);
        testsupport::WriteBytes(dir + "firebird", "");
        testsupport::WriteBytes(dir + "firebird.version", "LI-V" + version + "\n");
        const std::string conf = rel.ends_with("bin/") ? dir + "../firebird.conf" : dir + "firebird.conf";
        testsupport::WriteBytes(conf, port.empty() ? "#RemoteServicePort = 3050\r\n"
                                                   : "RemoteServicePort = " + port + "\r\n");
        ASSERT_TRUE(T_Service::ServiceInstall("FirebirdServer" + instance,
                                              displayName.empty() ? "Firebird Server - " + instance : displayName,
                                              "", "LocalSystem", "\"" + dir + "firebird\" -s " + instance));
        ASSERT_TRUE(T_Service::ServiceStartTypeSet("FirebirdServer" + instance, startType));
    }
    // Three servers: the tool's 3, a foreign disabled one, the tool's 2.5 in bin/.
    void RegisterThree() {
        Register("V3vok", "opt/Firebird/Firebird_3_x64/", "3.0.7.33374", "3053");
        Register("DefaultInstance", "srv/fb/", "3.0.10.33601", "", TJclServiceStartType::sstDisabled);
        Register("V2vok", "opt/Firebird/Firebird_2_x64/bin/", "2.5.7.27050", "3052", TJclServiceStartType::sstDemand);
    }

    TFirebird& List() const { return *rcParam->rFirebirdList; }
    TVirtualSearchStringTree& Tree() const { return *form_->VST; }

    // The tree's node of the service; nullptr when it has none.
    TVirtualNode* NodeOf(const std::string& serviceName) const {
        for (TVirtualNode* node : Tree().AllNodes())
            if (const TFirebirdItem* item = form_->GetDataByNode(node); item && item->ServiceName == serviceName)
                return node;
        return nullptr;
    }
    std::string FocusedService() const {
        const TFirebirdItem* item = form_->GetDataByNode(Tree().FocusedNode());
        return item ? item->ServiceName : "";
    }
    // The cell texts of a column, row by row.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (TVirtualNode* node : Tree().AllNodes())
            out.push_back(Tree().GetText(node, column).toStdString());
        return out;
    }

    // What the window looked like while its worker waited in its first pause.
    struct WhileWorking {
        bool onWorker = false;
        bool frameShown = false;
        std::string frameCaption;
        int treeRows = -1;
        bool busy = false;
        bool contentEnabled = true;
        bool stayedOpen = false;
    };
    // The action's worker is held in its first pause until the main thread,
    // still processing events, has looked at the window.
    WhileWorking RunHolding(const std::function<void()>& action, const std::string& screenshot = "") {
        WhileWorking seen;
        std::atomic<bool> paused{false}, released{false};
        std::thread::id worker;
        const std::thread::id main = std::this_thread::get_id();
        hold_ = [&](std::chrono::milliseconds) {
            if (released)
                return;
            worker = std::this_thread::get_id();
            paused = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        QTimer look;
        look.setInterval(10);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!paused || released)
                return;
            TLoadingFrame* frame = form_->LoadingFrame();
            seen.frameShown = frame != nullptr && frame->isVisible();
            seen.frameCaption = frame != nullptr ? frame->pCaption->text().toStdString() : "";
            seen.treeRows = Tree().RootNodeCount();
            seen.busy = form_->Busy();
            seen.contentEnabled = form_->VST->isEnabled();
            if (!screenshot.empty())
                testsupport::GrabToPng(form_.get(), screenshot);
            form_->close();
            seen.stayedOpen = form_->isVisible();
            released = true;
        });
        look.start();
        action();
        look.stop();
        hold_ = nullptr;
        seen.onWorker = paused && worker != main;
        return seen;
    }

    std::unique_ptr<TFormFirebird> form_;
    std::vector<ModalHooks::Question> questions_;
    std::vector<std::string> messages_;
    std::vector<std::chrono::milliseconds> waits_;
    std::function<void(std::chrono::milliseconds)> hold_;
};
