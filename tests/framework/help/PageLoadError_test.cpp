// The reasons the help window gives for a page the browser could not load:
// the engine's codes worded in Russian with the page's server, the kinds of
// codes without words of their own, and no code that leaks the engine's English.
#include "framework/help/PageLoadError.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    int code;
    std::string url;
    std::string text;
};

} // namespace

TEST(PageLoadError, TheEnginesCodesReadInRussian) {
    const std::string docs = "http://docs.example.ru/dba_TFormDBConvertor";
    const std::string tls = "https://docs.example.ru/";
    const Case cases[] = {
        {-106, docs, "нет подключения к сети"},
        {-105, docs, "не удалось найти адрес сервера docs.example.ru"},
        {-137, docs, "не удалось найти адрес сервера docs.example.ru"},
        {-802, docs, "не удалось найти адрес сервера docs.example.ru"}, // the name server failed
        {-105, "", "не удалось найти адрес сервера"},
        {-324, "about:blank", "сервер закрыл соединение, ничего не ответив"},
        {-202, "file:///tmp/page.html", "сертификат сервера выдан неизвестным центром сертификации"},
        {-102, "http://127.0.0.1:3051/", "сервер 127.0.0.1:3051 отказал в подключении"},
        {-102, "http://[::1]:8080/", "сервер [::1]:8080 отказал в подключении"},
        {-101, docs, "соединение с сервером docs.example.ru:80 разорвано"},
        {-100, docs, "соединение с сервером docs.example.ru:80 разорвано"},
        {-118, tls, "сервер docs.example.ru:443 не ответил за отведенное время"},
        {-109, docs, "адрес сервера docs.example.ru:80 недоступен"},
        {-104, docs, "не удалось подключиться к серверу docs.example.ru:80"},
        {-130, docs, "не удалось подключиться к серверу docs.example.ru:80 через прокси-сервер"},
        {-202, tls, "сертификат сервера docs.example.ru выдан неизвестным центром сертификации"},
        {-201, tls, "сертификат сервера docs.example.ru просрочен или еще не действует"},
        {-200, tls, "сертификат сервера docs.example.ru выдан на другое имя"},
        {-206, tls, "сертификат сервера docs.example.ru отозван"},
        {-213, tls, "сертификат сервера docs.example.ru не прошел проверку"}, // validity too long
        {-107, tls, "не удалось установить защищенное соединение с сервером docs.example.ru:443"},
        {-312, "http://127.0.0.1:9/", "браузер не открывает страницы на порту 9"},
        {-324, docs, "сервер docs.example.ru:80 закрыл соединение, ничего не ответив"},
        {-355, docs, "сервер docs.example.ru:80 передал ответ не полностью"},
        {-320, docs, "непонятный ответ сервера docs.example.ru:80"},
        {-310, docs, "слишком много перенаправлений"},
        {-3, docs, "загрузка прервана"},
        {-18, docs, "нет места на диске"},
        {-160, docs, "ошибка связи с сервером docs.example.ru:80"}, // a connection's code without words of its own
        {-2, docs, "не удалось загрузить страницу"},
        {-9999, docs, "не удалось загрузить страницу"},
        // A name from outside stands on one line.
        {-105, "http://docs\nforged/", "не удалось найти адрес сервера docs\\nforged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(help::PageLoadErrorText(c.code, c.url), c.text) << c.code << " " << c.url;
}

// Whatever the engine reports, the user reads Russian: the only Latin letters
// a reason may hold are those of the server's name, and this one has none.
TEST(PageLoadError, NoCodeLeavesTheEnginesEnglish) {
    for (int code = 0; code >= -1000; --code) {
        const std::string text = help::PageLoadErrorText(code, "https://справка.рф:8443/страница");
        ASSERT_FALSE(text.empty()) << code;
        for (const char c : text)
            ASSERT_FALSE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << code << ": " << text;
    }
}
