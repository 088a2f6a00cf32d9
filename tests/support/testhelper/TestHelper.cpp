// dbc_testhelper: the other process of cross-process tests.
//   dbc_testhelper <mode> [arguments]
// Prints "ready" on stdout once its state is in place, then does what the
// mode says. One function per mode; add a mode to kModes.
// DBC_TESTHELPER_PROGRAM names the program path the framework starts with
// (its folder gets the Logs/), else the helper's own.
#include "framework/FrameworkStartup.h"
#include "framework/db/FbCharSet.h"
#include "framework/db/FbHandles.h"
#include "framework/db/TmpQuery.h"
#include "framework/db/rConDB.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/TextLocale.h"
#include "framework/system/T_Appl.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_RegWin.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Args = std::vector<std::string>;

void Ready() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

[[noreturn]] void SleepForever() {
    for (;;)
        ::pause();
}

int Sleep(const Args& a) {
    Ready();
    ::sleep(a.empty() ? 3600u : static_cast<unsigned>(std::stoul(a[0])));
    return 0;
}

int IgnoreTerm(const Args&) {
    std::signal(SIGTERM, SIG_IGN);
    Ready();
    SleepForever();
}

// Holds an exclusive flock on the file, as Firebird does on an open database.
int Flock(const Args& a) {
    std::error_code ec;
    platform::UniqueFd fd = platform::OpenExclusive(a.at(0), O_RDWR, 0, ec);
    if (!fd) {
        std::fprintf(stderr, "flock %s: %s\n", a.at(0).c_str(), ec.message().c_str());
        return 2;
    }
    Ready();
    SleepForever();
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
}

// A top-level window with the title (UTF-8) and our pid; ends on WM_DELETE_WINDOW.
int Window(const Args& a) {
    const std::string& title = a.at(0);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("window: no display\n", stderr);
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING"), protocols = Atom(c, "WM_PROTOCOLS"),
                     del = Atom(c, "WM_DELETE_WINDOW");
    const auto len = static_cast<uint32_t>(title.size());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_NAME"), utf8, 8, len, title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, utf8, 8, len, title.data());
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &del);
    xcb_map_window(c, w);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the server has it all
    Ready();
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        const bool close = (ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                           reinterpret_cast<xcb_client_message_event_t*>(ev)->data.data32[0] == del;
        std::free(ev);
        if (close)
            break;
    }
    xcb_disconnect(c);
    return 0;
}

// A copy of a program that holds its title: refused (exit 1) when another holds it.
int Instance(const Args& a) {
    T_Appl::SetApplicationTitle(a.at(0));
    T_Appl::TerminateSecondWindow();
    Ready();
    SleepForever();
}

// WaitFinish(titles, ms): exit 0 when it returns, 1 when it ends the program.
int WaitFinish(const Args& a) {
    const int ms = std::stoi(a.at(0));
    T_Appl::WaitFinish(Args(a.begin() + 1, a.end()), ms);
    return 0;
}

std::atomic<bool> g_stopAsked{false};
void OnStop(int) { g_stopAsked = true; }

// A program run as a service of the emulated machine:
//   service [--record FILE] [--stop-delay MS] [--ignore-stop] [--exit-after MS CODE] [--child] [ARG...]
// --record      writes its arguments, "--env--" and its environment, one a
//               line, and with --child "--child--" and the child's pid
// --stop-delay  on SIGTERM waits MS, then ends with 0 (a slow stop)
// --ignore-stop SIGTERM does nothing
// --exit-after  ends by itself after MS with CODE
// --child       starts a child (sleep) in its group that ignores SIGTERM
// Otherwise it runs until SIGTERM ends it.
int Service(const Args& a) {
    std::string record;
    int stopDelay = 0, exitAfter = -1, exitCode = 0;
    bool ignoreStop = false, child = false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--record" && i + 1 < a.size())
            record = a[++i];
        else if (a[i] == "--stop-delay" && i + 1 < a.size())
            stopDelay = std::stoi(a[++i]);
        else if (a[i] == "--ignore-stop")
            ignoreStop = true;
        else if (a[i] == "--exit-after" && i + 2 < a.size()) {
            exitAfter = std::stoi(a[++i]);
            exitCode = std::stoi(a[++i]);
        } else if (a[i] == "--child")
            child = true;
    }
    pid_t childPid = 0;
    if (child && (childPid = ::fork()) == 0) {
        std::signal(SIGTERM, SIG_IGN);
        ::execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (!record.empty()) {
        std::ofstream out(record + ".tmp");
        for (const std::string& arg : a)
            out << arg << "\n";
        out << "--env--\n";
        for (char** e = environ; *e != nullptr; ++e)
            out << *e << "\n";
        if (child)
            out << "--child--\n" << childPid << "\n";
        out.close();
        std::rename((record + ".tmp").c_str(), record.c_str()); // seen whole or not at all
    }
    std::signal(SIGTERM, ignoreStop ? SIG_IGN : OnStop);
    Ready();
    const auto start = std::chrono::steady_clock::now();
    while (!g_stopAsked) {
        if (exitAfter >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(exitAfter))
            return exitCode;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(stopDelay));
    return 0;
}

// A plain attachment under a process name of the caller's choosing, in any
// bytes: the server is told the name, not the program's path.
bool AttachAs(const Args& a, const std::string& user, const std::string& password, fb::AttachmentHandle& handle) {
    fb::ParamBuffer dpb = fb::BuildDpb({user, password, "WIN1251"});
    dpb.AddString(isc_dpb_process_name, a.at(4));
    try {
        // The database's path is UTF-8: the client takes it so in a UTF-8 locale only.
        const platform::ScopedUtf8TextLocale utf8;
        handle.Attach(fb::LoadClientLibrary(a.at(3)), TConDB::DatabaseName(a.at(0), a.at(1), a.at(2)), dpb,
                      fb::kCsWin1251);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "attach: %s\n", e.what());
        return false;
    }
}

// ISC_USER (default SYSDBA) and ISC_PASSWORD (default masterkey).
std::pair<std::string, std::string> Credentials() {
    const char* userVar = std::getenv("ISC_USER");
    const char* passwordVar = std::getenv("ISC_PASSWORD");
    return {userVar != nullptr ? userVar : "SYSDBA", passwordVar != nullptr ? passwordVar : "masterkey"};
}

// attach HOST PORT DATABASE LIBRARY [PROCESS_NAME]: a program attached to a
// database through the client library (as ISC_USER, default SYSDBA, with
// ISC_PASSWORD), until SIGTERM ends it; run as a service it stops on request.
// With PROCESS_NAME it names its process so to the server. Exit 2 when the
// connection fails.
int Attach(const Args& a) {
    const auto [user, password] = Credentials();
    TConDB con;
    fb::AttachmentHandle named;
    bool connected = false;
    if (a.size() > 4) {
        connected = AttachAs(a, user, password, named);
    } else {
        con.Connect(a.at(0), a.at(1), "WIN1251", user, password, a.at(2), a.at(3));
        connected = con.IsConnected();
    }
    if (!connected) {
        std::fprintf(stderr, "attach %s: not connected\n", a.at(2).c_str());
        return 2;
    }
    std::signal(SIGTERM, OnStop);
    Ready();
    while (!g_stopAsked)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

std::atomic<bool> g_writeAsked{false};
void OnWrite(int) { g_writeAsked = true; }

// attach-write HOST PORT DATABASE LIBRARY SQL: attached as attach is; at each
// SIGUSR1 it runs the statement in its transaction, commits and prints
// "written" (or "not written: <why>"): a workstation that writes when it is
// told to.
int AttachWrite(const Args& a) {
    const auto [user, password] = Credentials();
    TConDB con;
    con.Connect(a.at(0), a.at(1), "WIN1251", user, password, a.at(2), a.at(3));
    if (!con.IsConnected()) {
        std::fprintf(stderr, "attach-write %s: not connected\n", a.at(2).c_str());
        return 2;
    }
    std::signal(SIGTERM, OnStop);
    std::signal(SIGUSR1, OnWrite);
    Ready();
    while (!g_stopAsked) {
        if (g_writeAsked.exchange(false)) {
            try {
                ExecSQL(a.at(4), {}, con.UpTr());
                CommitTransaction(con.UpTr());
                std::puts("written");
            } catch (const std::exception& e) {
                std::printf("not written: %s\n", e.what());
            }
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// registry-writer TAG THREADS COUNT: each thread writes COUNT numbers into a
// key of its own and COUNT strings into a key that every thread of every
// process shares (HKEY_LOCAL_MACHINE\SOFTWARE\Load\), all at once.
int RegistryWriter(const Args& a) {
    const std::string tag = a.at(0);
    const int threads = std::stoi(a.at(1)), count = std::stoi(a.at(2));
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const std::string who = tag + "_" + std::to_string(t);
            try {
                for (int i = 0; i < count; ++i) {
                    const std::string n = std::to_string(i);
                    T_RegWin::ValIntSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\" + who + "\\V" + n, i);
                    T_RegWin::ValStrSet("HKEY_LOCAL_MACHINE\\SOFTWARE\\Load\\Shared\\" + who + "_" + n, who);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
                failed = true;
            }
        });
    for (auto& w : workers)
        w.join();
    return failed ? 1 : 0;
}

// Listens on 127.0.0.1:<port> and never answers: the kernel takes the
// connections, nobody reads or writes them (a hung server, or a program
// other than a server on its port).
int Listen(const Args& a) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(std::stoi(a.at(0))));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        std::perror("listen");
        return 1;
    }
    Ready();
    SleepForever();
}

// Starts a command file without waiting for it, whose one command writes its
// pid into the file and sleeps; then waits to be killed.
int CmdRun(const Args& a) {
    ::CmdRun run = T_Cmd::RunCmd(
        CmdScript().Add(CmdCommand{{"sh", "-c", "echo $$ > \"$0\"; exec sleep 1000", a.at(0)}}), a.at(1), false);
    if (!run)
        return 1;
    Ready();
    SleepForever();
}

struct Mode {
    const char* name;
    int (*run)(const Args&);
};
constexpr Mode kModes[] = {
    {"sleep", Sleep},       {"ignore-term", IgnoreTerm}, {"flock", Flock},     {"window", Window},
    {"instance", Instance}, {"wait-finish", WaitFinish}, {"service", Service}, {"registry-writer", RegistryWriter},
    {"attach", Attach},     {"cmd-run", CmdRun},         {"listen", Listen},    {"attach-write", AttachWrite},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: dbc_testhelper <mode> [arguments]\n", stderr);
        return 2;
    }
    const char* program = std::getenv("DBC_TESTHELPER_PROGRAM");
    FrameworkStartup startup(program != nullptr ? program : "");
    const Args args(argv + 2, argv + argc);
    for (const Mode& m : kModes)
        if (std::strcmp(m.name, argv[1]) == 0)
            return m.run(args);
    std::fprintf(stderr, "dbc_testhelper: unknown mode %s\n", argv[1]);
    return 2;
}
