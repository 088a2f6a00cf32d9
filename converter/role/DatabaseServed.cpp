/*
 * Checks that a database file is really served by making a test connection through a role. Before
 * connecting, it gives a freshly started Firebird service time to begin listening. AwaitListener
 * polls the port every 200 ms. NotServed turns a failed connection into a phrase through AsPhrase.
 */
#include "converter/role/DatabaseServed.h"

#include "converter/role/TDBSysInfo.h"
#include "converter/servers/AdminCredentials.h"
#include "converter/servers/FirebirdConf.h"
#include "converter/servers/TFirebird.h"
#include "framework/platform/TcpListen.h"
#include "framework/system/T_File.h"
#include "framework/text/CaseFold.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <charconv>
#include <thread>

namespace dbserved {

std::string NotServed(const std::string& port, const std::string& file) {
    if (!T_File::FileExists(file))
        return "файл БД " + text::OneLine(file) + " не найден";
    // Without this wait, a service that was started moments ago would be reported as not serving
    // the file.
    AwaitListener(port);
    // A role without a server item takes the running service on the port,
    // and the client library of its version.
    TDBSysInfo role("Проверка", "127.0.0.1", port, "", admin::kUserName, admin::plumtrees(), "", file, nullptr,
                    nullptr);
    if (role.Connect()) {
        role.Disconnect();
        return {};
    }
    return role.ConnectError.empty() ? "подключение к БД " + text::OneLine(file) + " не выполнено"
                                     : AsPhrase(role.ConnectError);
}

void AwaitListener(const std::string& port, std::chrono::milliseconds within) {
    int number = 0;
    const std::string text = fbconf::PortOrDefault(port);
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc() ||
        TFirebird().FindByPort(port) == nullptr)
        return;
    // Returns as soon as a listener is found or the listener query itself fails; with the default
    // 15 s this makes at most about 75 polls.
    for (const auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;) {
        std::error_code ec;
        if (!platform::LocalTcpListeners_sys(number, ec).empty() || ec)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::string AsPhrase(const std::string& sentence) {
    size_t first = 1; // the bytes of the first character
    // Skips UTF-8 continuation bytes so that a two-byte Cyrillic first letter is lowered whole,
    // not cut in half.
    while (first < sentence.size() && (static_cast<unsigned char>(sentence[first]) & 0xC0) == 0x80)
        ++first;
    return text::LowerText(sentence.substr(0, first)) + sentence.substr(std::min(first, sentence.size()));
}

} // namespace dbserved
