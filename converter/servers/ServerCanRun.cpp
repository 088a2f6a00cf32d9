/*
 * Proves that a Firebird service can run on its port. Obstacle checks without starting anything:
 * the program exists and may be run, and firebird.conf may be rewritten. Prove then checks the
 * port, starts the service once when it was not running, waits until the server's own process
 * listens (Listening), and logs in to its service manager as the administrator (Answers). Each
 * step runs only when the steps before found no reason; the first reason found is logged and
 * returned. A service that Prove started itself and that fails is stopped again; one found running
 * is left as it is.
 */
#include "converter/servers/ServerCanRun.h"

#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/FirebirdPortListener.h"
#include "converter/servers/TFirebirdItem.h"
#include "framework/db/EFbError.h"
#include "framework/db/FbServiceManager.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileAccess.h"
#include "framework/system/T_File.h"
#include "framework/system/T_Service.h"
#include "framework/text/Escape.h"

#include <exception>
#include <thread>

namespace {

using text::OneLine;
using S = TJclServiceState;

const std::string kHead = "ServerCanRun.Prove: ";

std::string Named(const TFirebirdItem& server) { return "Служба " + OneLine(server.Named()); }

// The service manager's answer within the time; the last refusal in why. A
// login refused is an answer too, and says so at once (loginRefused).
bool Answers(const TFirebirdItem& server, const std::string& library, const std::string& port,
             std::chrono::milliseconds within, std::string& why, bool& loginRefused) {
    // The deadline is measured on the steady clock; an attach that is already under way runs to
    // its end, so the wait may go past it by one try.
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        try {
            // The attach succeeds only when the server accepts the program's own administrator
            // password over loopback.
            fb::AttachServiceManager(library, "127.0.0.1", port, admin::kUserName, admin::plumtrees());
            return true;
        } catch (const EFbError& e) {
            why = e.what();
            // A refused login ends the retries at once, because the same password would be refused
            // again.
            if ((loginRefused = e.HasCode(isc_login)))
                return false;
        } catch (const std::exception& e) {
            // Any other failure is retried until the deadline, keeping the last message for why.
            why = e.what();
        }
        // A server that ended meanwhile will not answer later.
        if (std::chrono::steady_clock::now() >= until ||
            T_Service::ServiceByName(server.ServiceName).State != S::ssRunning)
            return false;
        // Polls every 200 ms: with the default 15 s, that is about 75 tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Waits, within the time, until the server's own process listens on the
// port; why not when it does not.
std::string Listening(const TFirebirdItem& server, const std::string& port, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        // Server ends the wait; any other listener than nobody is final, since it will not turn
        // into the server; nobody means keep waiting.
        const fbport::PortListener listener = fbport::WhoListens(port, &server);
        if (listener.kind == fbport::PortListener::Kind::Server)
            return {};
        if (listener.kind != fbport::PortListener::Kind::Nobody)
            return Named(server) + " не обслуживает свой порт " + OneLine(port) + ": " +
                   fbport::NotTheServerText(port, listener) + ".";
        if (std::chrono::steady_clock::now() >= until ||
            T_Service::ServiceByName(server.ServiceName).State != S::ssRunning)
            return Named(server) + " не слушает свой порт " + OneLine(port) + ".";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

} // namespace

namespace servercanrun {

std::string Obstacle(const TFirebirdItem& server) {
    const std::string program = server.Executable();
    // An empty path counts as a program not found.
    if (program.empty() || !T_File::FileExists(program))
        return "Не найдена программа службы " + OneLine(server.Named()) + ": " + OneLine(program) +
               ". Восстановите ее или установите сервер заново.";
    if (!platform::MayExecute(program))
        return "Программа службы " + OneLine(server.Named()) + " не может быть запущена: " + OneLine(program) +
               " (нет права на выполнение).";
    const std::string conf = server.ConfFile();
    // With no conf path, the message names firebird.conf in the server's folder as the file that
    // cannot be written.
    if (conf.empty() || !platform::MayReplace(conf))
        return "Нельзя изменить порт службы " + OneLine(server.Named()) + ": файл " +
               OneLine(conf.empty() ? server.FirebirdDir + "firebird.conf" : conf) + " не может быть записан.";
    return {};
}

std::string Prove(TFirebirdItem& server, const Proof& proof) {
    // A service missing from the manager is reported before any other check, and nothing is
    // started.
    const TServiceRec now = T_Service::ServiceByName(server.ServiceName);
    if (!now.Found())
        return "Служба " + OneLine(server.ServiceName) + " не найдена.";
    if (std::string why = Obstacle(server); !why.empty()) {
        WriteLog("Warning: " + kHead + why);
        return why;
    }
    // A server with no port set is checked on the default port.
    const std::string port = fbconf::PortOrDefault(server.FirebirdPort);
    server.ServiceState = now.State;
    // started marks a start made by this proof; only then is the service stopped again on failure.
    const bool started = now.State != S::ssRunning;
    std::string why;
    if (started) {
        // Another program on its port would make it end at once.
        const std::string taken = fbport::NotTheServerText(port, fbport::WhoListens(port, &server));
        if (!taken.empty()) {
            why = Named(server) + " не может быть запущена на своем порту " + OneLine(port) + ": " + taken + ".";
        } else {
            WriteLog("Info: " + kHead + "Проверка запуска службы " + OneLine(server.ServiceName) + " на порту " +
                     OneLine(port));
            // One start: a server that ends by itself would end again at every
            // try. One refused for good says why in the item's own words.
            const TServiceRec start = T_Service::ServiceStart(server.ServiceName, proof.startPollSeconds);
            server.ServiceState = start.State;
            // For a start refused for good, the item's own ServiceStart is called to get its
            // message; if that call succeeds, why stays empty and the checks go on.
            if (T_Service::Refusal(start) == TServiceRefusal::srForGood && !server.ServiceStart())
                why = server.MsgError;
            else if (start.State != S::ssRunning)
                why = Named(server) + " не запустилась на порту " + OneLine(port) + ".";
            // The system's error goes to the log even when the start went on to succeed.
            if (!start.Error.empty())
                WriteLog("Warning: " + kHead + start.Error);
        }
    }
    // What answers must be the server itself, never another program that
    // took its port (one that never answers would keep the login waiting).
    if (why.empty())
        why = Listening(server, port, proof.answerWithin);
    if (why.empty()) {
        const std::string library = server.FBClient();
        std::string refused;
        // Without the client library no login can be tried, so this counts as a failure of the
        // proof.
        if (library.empty() || !T_File::FileExists(library))
            why = "Нет клиентской библиотеки Firebird " + OneLine(server.FirebirdVer) + " для проверки службы " +
                  OneLine(server.Named()) + ".";
        else if (bool loginRefused = false; !Answers(server, library, port, proof.answerWithin, refused, loginRefused))
            why = Named(server) + (loginRefused ? ": сервер на порту " + OneLine(port) +
                                                      " не принимает пароль администратора " + admin::kUserName +
                                                      ", с которым работает программа"
                                   : T_Service::ServiceByName(server.ServiceName).State == S::ssRunning
                                       ? " запущена, но сервер на порту " + OneLine(port) + " не отвечает"
                                       : " остановилась сразу после запуска на порту " + OneLine(port)) +
                  ": " + OneLine(refused) + ".";
    }
    if (why.empty()) {
        WriteLog("Info: " + kHead + Named(server) + " работает и отвечает на порту " + OneLine(port));
        return {};
    }
    WriteLog("Warning: " + kHead + why);
    // Only the proof's own start is undone; a server found running stays.
    if (started) {
        // The item's state is refreshed from the manager before ServiceStop is called.
        server.ServiceState = T_Service::ServiceByName(server.ServiceName).State;
        server.ServiceStop();
    }
    return why;
}

} // namespace servercanrun
