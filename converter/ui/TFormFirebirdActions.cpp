// The window's actions: each is asked, then run by a worker thread under the
// loading frame; the window is refreshed from the list when it has ended.
#include "converter/ui/TFormFirebird.h"

#include "converter/role/TParam.h"
#include "converter/servers/TFirebird.h"
#include "converter/servers/TFirebirdClient.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/TVirtualSearchStringTree.h"
#include "framework/controls/TvokComboBox.h"
#include "framework/controls/TvokEdit.h"
#include "framework/controls/TvokLabel.h"
#include "framework/controls/TvokRadioGroup.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <QCoreApplication>
#include <array>
#include <exception>
#include <system_error>

using namespace std::chrono_literals;

namespace {

constexpr auto kPoll = 100ms;
// Services settle before the list is read again.
constexpr auto kSettle = 5000ms;

// The roles with a database file, in the order their programs are stopped.
std::array<TDBSysInfo*, 5> FileRoles() {
    return {rcParam->rDBWork.get(), rcParam->rDBMain.get(), rcParam->rDBClone.get(), rcParam->rDBFix.get(),
            rcParam->rDBExt.get()};
}

// One step of an action's work whose failure does not stop the next
// (logged); what it raised, empty when nothing.
template <class Fn>
std::string Step(const char* action, const char* step, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        WriteLog(std::string("Error: TFormFirebird.") + action + ": " + step + ": " + e.what());
        return e.what();
    }
    return {};
}

// What the window tells of an installation that failed.
std::string NotInstalled(const std::string& what, const std::string& reason) {
    return what + " не установлен.\r\n" + (reason.empty() ? "" : reason + "\r\n");
}

} // namespace

TFirebirdItem* TFormFirebird::FocusedItem() const { return GetDataByNode(VST->FocusedNode()); }

bool TFormFirebird::Confirm(const QString& question) { return !Busy() && fFirebird::AskYesNo(question, this); }

int TFormFirebird::VersionOrMessage() {
    if (rgDBBackupFBVerNum->ItemIndex() < 0) {
        ShowInfMessage("Не выбрана версия Firebird ", TMsgDlgType::mtWarning);
        return 0;
    }
    return ChosenFBNum();
}

void TFormFirebird::Wait(std::chrono::milliseconds ms) const {
    if (Pause)
        Pause(ms);
}

void TFormFirebird::ReloadServices() { List().LoadFirebirdServices(); }

void TFormFirebird::RunAction(const QString& caption, bool processFirst, std::function<void()> work,
                              const char* actionName) {
    if (Busy() || worker_.joinable())
        return;
    // The question has to vanish from the window before the frame's snapshot.
    if (processFirst)
        QCoreApplication::processEvents();
    frame_.reset(TLoadingFrame::CreateSingle(this, true, caption, true));
    // The nodes refer to items the work changes or frees; nothing under the
    // frame may reach the list until the work is done.
    EmptyTree();
    content_->setEnabled(false);
    lBusy = true;
    try {
        worker_ = std::thread([this, work = std::move(work), actionName] {
            struct Done {
                std::atomic<bool>& flag;
                ~Done() { flag = false; }
            } done{lBusy};
            try {
                work();
            } catch (const std::exception& e) {
                WriteLog(std::string("Error: TFormFirebird.") + actionName + ": " + e.what());
            } catch (...) {
                WriteLog(std::string("Error: TFormFirebird.") + actionName + ": неизвестная ошибка");
            }
        });
    } catch (const std::system_error& e) {
        lBusy = false;
        WriteLog(std::string("Error: TFormFirebird.") + actionName + ": поток не запущен: " + e.what());
    }
    while (lBusy) {
        std::this_thread::sleep_for(kPoll);
        QCoreApplication::processEvents();
    }
    if (worker_.joinable())
        worker_.join();
    content_->setEnabled(true);
    frame_.reset();

    if (clientFileSet_) {
        lbFBClientFile->setText(OneLineQ(clientFileResult_));
        clientFileSet_ = false;
    }
    ActFormResetExecute();
    if (!actionError_.empty()) {
        ShowInfMessage(actionError_, TMsgDlgType::mtWarning);
        actionError_.clear();
    }
}

void TFormFirebird::ActRefreshExecute() {
    RunAction(QStringLiteral("Перезагрузка параметров формы"), false, [this] { ReloadServices(); }, "ActRefresh");
}

void TFormFirebird::ServiceAction(const QString& question, const QString& caption, const char* actionName,
                                  const std::function<bool(TFirebirdItem&)>& work) {
    TFirebirdItem* item = FocusedItem();
    if (item == nullptr || !Confirm(question + OneLineQ(item->DisplayName) + " ?"))
        return;
    RunAction(
        caption, true,
        [this, item, work] {
            if (work(*item))
                Wait(kSettle);
            ReloadServices();
        },
        actionName);
}

void TFormFirebird::VersionAction(const QString& question, const QString& caption, bool processFirst,
                                  const char* actionName, const std::function<void(int)>& work) {
    const int n = VersionOrMessage();
    if (n == 0 || !Confirm(question + rgDBBackupFBVerNum->Items().value(n - 2) + " ?"))
        return;
    RunAction(caption, processFirst, [work, n] { work(n); }, actionName);
}

void TFormFirebird::ActFirebirdStartExecute() {
    ServiceAction(QStringLiteral("Запустить службу Firebird "), QStringLiteral("Запуск службы Firebird"),
                  "ActFirebirdStart", [this](TFirebirdItem& item) {
                      if (item.ServiceStart())
                          return true;
                      // The list is read again afterwards: its error column
                      // no longer holds the reason, the message does.
                      actionError_ += "Служба " + text::OneLine(item.Named()) + " не запущена." +
                                      (item.MsgError.empty() ? "" : "\r\n" + text::OneLine(item.MsgError)) + "\r\n";
                      // A refused start changed nothing to wait for.
                      return !item.StartRefused;
                  });
}

void TFormFirebird::ActFirebirdStopExecute() {
    ServiceAction(QStringLiteral("Остановить службу Firebird "), QStringLiteral("Остановка службы Firebird"),
                  "ActFirebirdStop", [](TFirebirdItem& item) {
                      item.ServiceStop();
                      return true;
                  });
}

void TFormFirebird::ActFirebirdUninstallExecute() {
    // Refuses (logged) a service this tool did not install.
    ServiceAction(QStringLiteral("Выполнить деинсталляцию службы Firebird "),
                  QStringLiteral("Деинсталляция службы Firebird"), "ActFirebirdUninstall",
                  [](TFirebirdItem& item) {
                      item.ServiceUninstall();
                      return true;
                  });
}

void TFormFirebird::ActSetFirebirdParamExecute() {
    const std::string port = EditFirebirdPort->text().toStdString();
    const std::string startType = ComboBoxServiceStartType->text().toStdString();
    ServiceAction(QStringLiteral("Выполнить установку параметров Firebird "),
                  QStringLiteral("Установка параметров Firebird"), "ActSetFirebirdParam",
                  [this, port, startType](TFirebirdItem& item) {
                      const std::string name = item.ServiceName;
                      if (port != item.FirebirdPort) {
                          // A refused port (no number, a service that would
                          // not stop, firebird.conf missing) is told afterwards.
                          if (!item.SetPort(port))
                              actionError_ += text::OneLine(item.MsgError) + "\r\n";
                          item.LoadPropety();
                      }
                      const TJclServiceStartType type = T_Service::ServiceStartTypeByName(startType);
                      if (startType != T_Service::ServiceStartTypeToStr(item.ServiceStartType)) {
                          if (!item.ServiceStartTypeSet(type))
                              actionError_ += "Не удалось изменить тип запуска службы " + text::OneLine(name) + "\r\n";
                          // The start type is the administrator's now, a
                          // disabled one too: a failed run's mark must not
                          // have the next conversion enable it.
                          else
                              item.ForgetFailedRunMark();
                      }
                      return true;
                  });
}

void TFormFirebird::ActFirebirdInstallExecute() {
    VersionAction(QStringLiteral("Выполнить установку "), QStringLiteral("Установка службы Firebird"), true,
                  "ActFirebirdInstall", [this](int n) {
                      // A failure does not stop what follows; its reason is told afterwards.
                      TFirebird& list = List();
                      bool installed = false;
                      const std::string raised =
                          Step("ActFirebirdInstall", "ServiceInst", [&] { installed = list.ServiceInst(n); });
                      if (!installed)
                          actionError_ += NotInstalled("Firebird " + std::to_string(n),
                                                       raised.empty() ? list.InstError : raised);
                      // A kit left with its own password gets no client of ours.
                      if (!list.InstPasswordRefused)
                          Step("ActFirebirdInstall", "FBClientFile", [&] { FetchProductClient(n); });
                      Wait(kSettle);
                      ReloadServices();
                  });
}

void TFormFirebird::actFBClientInstallExecute() {
    VersionAction(QStringLiteral("Выполнить установку клиента "), QStringLiteral("Установка клиента Firebird"),
                  true, "actFBClientInstall", [this](int n) { FetchProductClient(n); });
}

void TFormFirebird::ActFBSysClientInstallExecute() {
    VersionAction(QStringLiteral("Выполнить установку системного клиента "),
                  QStringLiteral("Установка системных клиентов Firebird"), false, "ActFBSysClientInstall",
                  [this](int n) {
                      // The programs that hold the client library open go
                      // first; the results do not decide anything.
                      for (TDBSysInfo* role : FileRoles())
                          if (role != nullptr)
                              Step("ActFBSysClientInstall", "ProcessTerminate", [&] { role->ProcessTerminate(); });
                      bool installed = false;
                      const std::string raised = Step("ActFBSysClientInstall", "SystFBClientInst",
                                                      [&] { installed = List().SystFBClientInst(n, true); });
                      if (!installed)
                          actionError_ += NotInstalled("Системный клиент Firebird " + std::to_string(n),
                                                       raised.empty() ? List().SystClientError : raised);
                      RestartStoppedServices();
                  });
}

void TFormFirebird::FetchProductClient(int n) {
    std::string error;
    clientFileResult_ = TFirebirdClient::FBClientFile(std::to_string(n), error);
    clientFileSet_ = true;
    if (clientFileResult_.empty())
        actionError_ += NotInstalled("Клиент Firebird " + std::to_string(n), error);
}

void TFormFirebird::RestartStoppedServices() {
    // The services behind the programs that were stopped run again once the
    // new library is in place; they join the run's list of stopped services.
    for (TDBSysInfo* role : FileRoles())
        rcParam->ServicesAddFrom(role);
    Step("ActFBSysClientInstall", "ServicesStart", [] {
        if (!rcParam->ServicesStart())
            WriteLog("Warning: TFormFirebird.ActFBSysClientInstall: Не все остановленные службы запущены: " +
                     rcParam->StoppedServicesToStr(true));
    });
}
