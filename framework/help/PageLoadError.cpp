#include "framework/help/PageLoadError.h"

#include "framework/http/UrlParts.h"
#include "framework/text/Escape.h"

namespace {

// The page's server in the cases the texts need: "сервер docs.ru:80", or just
// "сервер" for an address that names none ("about:blank", "file:///...").
struct Server {
    std::string name; // " docs.ru", after a word that concerns the name (its address, its certificate)
    std::string nominative;
    std::string dative;
    std::string genitive;
    std::string instrumental;
};

Server ServerOf(const TUrlParts& url) {
    if (url.Protocol.empty() || url.Host.empty())
        return {"", "сервер", "серверу", "сервера", "сервером"};
    const std::string host = text::OneLine(url.Host);
    const bool v6 = host.find(':') != std::string::npos;
    const std::string at = " " + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(url.EffectivePort());
    return {" " + host, "сервер" + at, "серверу" + at, "сервера" + at, "сервером" + at};
}

// Chromium numbers its codes by kind: -100 to -199 connections, -200 to -299
// certificates, -300 to -399 HTTP, -800 to -899 the name lookup.
bool Within(int code, int from, int to) { return code <= from && code >= to; }

} // namespace

namespace help {

std::string PageLoadErrorText(int netError, const std::string& url) {
    const TUrlParts parts = TUrlParts::Parse(url);
    const Server server = ServerOf(parts);
    const std::string certificate = "сертификат сервера" + server.name;
    switch (netError) {
    case -106: // INTERNET_DISCONNECTED
        return "нет подключения к сети";
    case -21: // NETWORK_CHANGED
        return "подключение к сети изменилось во время загрузки";
    case -138: // NETWORK_ACCESS_DENIED
        return "доступ к сети запрещен";
    case -105: // NAME_NOT_RESOLVED
    case -137: // NAME_RESOLUTION_FAILED
        return "не удалось найти адрес сервера" + server.name;
    case -102: // CONNECTION_REFUSED
        return server.nominative + " отказал в подключении";
    case -100: // CONNECTION_CLOSED
    case -101: // CONNECTION_RESET
    case -103: // CONNECTION_ABORTED
        return "соединение с " + server.instrumental + " разорвано";
    case -104: // CONNECTION_FAILED
        return "не удалось подключиться к " + server.dative;
    case -7:   // TIMED_OUT
    case -118: // CONNECTION_TIMED_OUT
        return server.nominative + " не ответил за отведенное время";
    case -109: // ADDRESS_UNREACHABLE
        return "адрес " + server.genitive + " недоступен";
    case -108: // ADDRESS_INVALID
        return "неверный адрес " + server.genitive;
    case -111: // TUNNEL_CONNECTION_FAILED
    case -115: // PROXY_AUTH_UNSUPPORTED
    case -120: // SOCKS_CONNECTION_FAILED
    case -121: // SOCKS_CONNECTION_HOST_UNREACHABLE
    case -127: // PROXY_AUTH_REQUESTED
    case -130: // PROXY_CONNECTION_FAILED
    case -131: // MANDATORY_PROXY_CONFIGURATION_FAILED
    case -136: // PROXY_CERTIFICATE_INVALID
        return "не удалось подключиться к " + server.dative + " через прокси-сервер";
    case -200: // CERT_COMMON_NAME_INVALID
        return certificate + " выдан на другое имя";
    case -201: // CERT_DATE_INVALID
        return certificate + " просрочен или еще не действует";
    case -202: // CERT_AUTHORITY_INVALID
        return certificate + " выдан неизвестным центром сертификации";
    case -206: // CERT_REVOKED
        return certificate + " отозван";
    case -150: // SSL_PINNED_KEY_NOT_IN_CERT_CHAIN
    case -167: // SSL_SERVER_CERT_BAD_FORMAT
        return certificate + " не прошел проверку";
    case -107: // SSL_PROTOCOL_ERROR
    case -110: // SSL_CLIENT_AUTH_CERT_NEEDED
    case -112: // NO_SSL_VERSIONS_ENABLED
    case -113: // SSL_VERSION_OR_CIPHER_MISMATCH
    case -117: // BAD_SSL_CLIENT_AUTH_CERT
    case -172: // SSL_OBSOLETE_CIPHER
    case -218: // SSL_OBSOLETE_VERSION_OR_CIPHER
        return "не удалось установить защищенное соединение с " + server.instrumental;
    case -300: // INVALID_URL
    case -301: // DISALLOWED_URL_SCHEME
    case -302: // UNKNOWN_URL_SCHEME
        return "неверный адрес страницы";
    case -303: // INVALID_REDIRECT
    case -311: // UNSAFE_REDIRECT
        return server.nominative + " перенаправил на недопустимый адрес";
    case -310: // TOO_MANY_REDIRECTS
        return "слишком много перенаправлений";
    case -312: // UNSAFE_PORT
        return "браузер не открывает страницы на порту " + std::to_string(parts.EffectivePort());
    case -324: // EMPTY_RESPONSE
        return server.nominative + " закрыл соединение, ничего не ответив";
    case -330: // CONTENT_DECODING_FAILED
        return "ответ " + server.genitive + " сжат с ошибкой";
    case -354: // CONTENT_LENGTH_MISMATCH
    case -355: // INCOMPLETE_CHUNKED_ENCODING
    case -357: // RESPONSE_HEADERS_TRUNCATED
        return server.nominative + " передал ответ не полностью";
    case -3: // ABORTED
        return "загрузка прервана";
    case -20: // BLOCKED_BY_CLIENT
    case -22: // BLOCKED_BY_ADMINISTRATOR
    case -27: // BLOCKED_BY_RESPONSE
    case -29: // CLEARTEXT_NOT_PERMITTED
    case -30: // BLOCKED_BY_CSP
    case -32: // BLOCKED_BY_ORB
        return "загрузка страницы запрещена";
    case -6: // FILE_NOT_FOUND
        return "файл не найден";
    case -10: // ACCESS_DENIED
        return "нет доступа к файлу";
    case -12: // INSUFFICIENT_RESOURCES
    case -13: // OUT_OF_MEMORY
        return "недостаточно памяти";
    case -18: // FILE_NO_SPACE
        return "нет места на диске";
    default:
        break;
    }
    if (Within(netError, -800, -899))
        return "не удалось найти адрес сервера" + server.name;
    if (Within(netError, -200, -299))
        return certificate + " не прошел проверку";
    if (Within(netError, -100, -199))
        return "ошибка связи с " + server.instrumental;
    if (Within(netError, -300, -399))
        return "непонятный ответ " + server.genitive;
    return "не удалось загрузить страницу";
}

} // namespace help
