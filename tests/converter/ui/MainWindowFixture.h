#pragma once
// The main window over a test machine: rcParam from the database list the
// test writes, the window prepared as FormOpen prepares it and shown without
// its modal loop. Questions are answered by the test.
#include "converter/ui/TFormDBConvertor.h"
#include "framework/controls/TvokButton.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokFilenameEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokMemo.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/qt/ModalHooks.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/gui/GuiHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class MainWindowTest : public ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        ModalHooks::SetQuestionAnswerer([this](const ModalHooks::Question& q) {
            questions_.push_back(q.title.toStdString() + ": " + q.text.toStdString());
            return answer_;
        });
    }
    void TearDown() override {
        form_.reset(); // before rcParam: the converter and its worker go first
        testsupport::InstallModalGuards();
        ConverterTest::TearDown();
    }

    TFormDBConvertor& Open() {
        form_ = std::make_unique<TFormDBConvertor>();
        form_->ActFormInitExecute();
        form_->show();
        return *form_;
    }

    // Serves the event loop until done (false after two minutes); eachTurn
    // looks at the window between turns.
    static bool ServeUntil(const std::function<bool()>& done, const std::function<void()>& eachTurn = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (eachTurn)
                eachTurn();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    QAbstractButton* VersionButton(int index) const {
        return form_->rgDBBackupFBVerNum->findChildren<QAbstractButton*>().at(index);
    }
    std::string Memo() const { return form_->MemoLog->GetVokVal().toString(); }
    std::string Status() const { return form_->LabelStatus->text().toStdString(); }
    // How often the source was loaded again.
    size_t Loads() const { return LoggedStarting("Info: TDBConvertor.DoLoad: ").size(); }

    std::unique_ptr<TFormDBConvertor> form_;
    QMessageBox::StandardButton answer_ = QMessageBox::No;
    std::vector<std::string> questions_;
};
