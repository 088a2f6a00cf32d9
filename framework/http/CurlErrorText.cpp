/*
 * Turns a libcurl result code into a Russian sentence for the user. ServerOf builds the server's
 * "host:port" phrase in four grammatical cases, with a note naming the proxy when the transfer
 * used one, so each message can use the case its wording needs. WithOsError adds the system's
 * reason only when the socket recorded an errno. Codes the switch does not name fall back to a
 * generic text that carries the numeric code.
 */
#include "framework/http/CurlErrorText.h"

#include "framework/platform/SystemErrorText.h"

namespace {

std::string HostPort(const TCurlPeer& peer) {
    // A host containing ':' is taken as an IPv6 literal and bracketed so the port separator stays
    // unambiguous: host "::1", port 443 gives "[::1]:443", host "x" gives "x:443".
    const bool v6 = peer.host.find(':') != std::string::npos;
    return (v6 ? "[" + peer.host + "]" : peer.host) + ":" + std::to_string(peer.port);
}

// The socket's reason after a text, when it gave one.
std::string WithOsError(const std::string& text, int osError) {
    if (osError == 0)
        return text;
    // The errno is read in the generic category, so the text is its POSIX meaning.
    return text + ": " + platform::SystemErrorText(std::error_code(osError, std::generic_category()));
}

// The URL's server in the cases the texts need, and the proxy the
// transfer went through, when there was one.
struct Named {
    std::string nominative;   // "сервер x:443"
    std::string dative;       // "серверу x:443"
    std::string genitive;     // "сервера x:443"
    std::string instrumental; // "сервером x:443"
};

Named ServerOf(const TCurlPeer& peer) {
    // The proxy note is part of every case form: host "x", port 443, proxy "p:3128" gives "x:443
    // (через прокси-сервер p:3128)".
    const std::string at = HostPort(peer) + (peer.proxy.empty() ? "" : " (через прокси-сервер " + peer.proxy + ")");
    return {"сервер " + at, "серверу " + at, "сервера " + at, "сервером " + at};
}

} // namespace

std::string CurlErrorText(CURLcode code, int osError, const TCurlPeer& peer) {
    const Named server = ServerOf(peer);
    switch (code) {
    // The resolve failures name only the bare host or proxy, with no port and no proxy note.
    case CURLE_COULDNT_RESOLVE_HOST:
        return "не удалось найти адрес сервера " + peer.host;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "не удалось найти адрес прокси-сервера " + peer.proxy;
    case CURLE_COULDNT_CONNECT:
        // The connection goes to the proxy when there is one.
        return WithOsError("не удалось подключиться к " +
                               (peer.proxy.empty() ? server.dative : "прокси-серверу " + peer.proxy),
                           osError);
    case CURLE_OPERATION_TIMEDOUT:
        return server.nominative + " не ответил за отведенное время";
    // Every certificate verification failure gets one text naming only the host, so the user
    // cannot tell these causes apart.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "сертификат сервера " + peer.host + " не прошел проверку";
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
        return "не удалось прочитать сертификаты для проверки сервера " + peer.host;
    // Unlike the other TLS failures below, this one carries the full server phrase and the
    // socket's reason.
    case CURLE_SSL_CONNECT_ERROR:
        return WithOsError("не удалось установить защищенное соединение с " + server.instrumental, osError);
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return "ошибка защищенного соединения с сервером " + peer.host;
    case CURLE_SEND_ERROR:
        return WithOsError("ошибка при отправке данных " + server.dative, osError);
    case CURLE_RECV_ERROR:
        return WithOsError("ошибка при получении данных от " + server.genitive, osError);
    case CURLE_WRITE_ERROR:
        return WithOsError("не удалось записать полученные данные", osError);
    case CURLE_READ_ERROR:
        return WithOsError("не удалось прочитать отправляемые данные", osError);
    case CURLE_GOT_NOTHING:
        return server.nominative + " закрыл соединение, ничего не ответив";
    case CURLE_PARTIAL_FILE:
        return server.nominative + " передал ответ не полностью";
    case CURLE_WEIRD_SERVER_REPLY:
        return "непонятный ответ " + server.genitive;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "протокол адреса или перенаправления не поддерживается";
    case CURLE_TOO_MANY_REDIRECTS:
        return "слишком много перенаправлений";
    case CURLE_URL_MALFORMAT:
        return "неверный адрес";
    case CURLE_BAD_CONTENT_ENCODING:
        return "ответ " + server.genitive + " сжат с ошибкой";
    case CURLE_OUT_OF_MEMORY:
        return "недостаточно памяти";
    case CURLE_ABORTED_BY_CALLBACK:
        return "передача прервана";
    // Any code not listed still yields a message, and the numeric code lets the log and the user
    // identify it.
    default:
        return "ошибка связи с сервером " + peer.host + " (код libcurl " + std::to_string(static_cast<int>(code)) +
               ")";
    }
}
