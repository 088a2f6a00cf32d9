/*
 * Turns a std::error_code into a short Russian text. errno values of the generic and system
 * categories go through one table, and codes of the program's windows category go through another.
 * Any other category falls back to its own message. A code missing from its table comes out as a
 * phrase carrying the number, so the result is never empty for the first two categories.
 */
#include "framework/platform/SystemErrorText.h"

#include "framework/platform/SystemError.h"

#include <cerrno>

namespace platform {

namespace {

// The errors a file, a download or a process can meet here; the rest are
// told by their number.
const char* ErrnoText(int err) {
    // Returns nullptr for any value not listed, which tells SystemErrorText to fall back to the
    // numbered phrase.
    switch (err) {
    case EPERM:
        return "операция не разрешена";
    case ENOENT:
        return "нет такого файла или папки";
    case ESRCH:
        return "нет такого процесса";
    case EINTR:
        return "прервано сигналом";
    case EIO:
        return "ошибка ввода-вывода";
    case ENXIO:
        return "нет такого устройства или адреса";
    case E2BIG:
        return "слишком длинный список аргументов";
    case ENOEXEC:
        return "ошибка формата исполняемого файла";
    case EBADF:
        return "неверный дескриптор файла";
    case ENOMEM:
        return "недостаточно памяти";
    case EACCES:
        return "отказано в доступе";
    case EBUSY:
        return "устройство или ресурс занято";
    case EEXIST:
        return "файл уже существует";
    case EXDEV:
        return "ссылка между разными устройствами";
    case ENODEV:
        return "нет такого устройства";
    case ENOTDIR:
        return "это не папка";
    case EISDIR:
        return "это папка";
    case EINVAL:
        return "недопустимый аргумент";
    case ENFILE:
    // The per-system and per-process limits share one text.
    case EMFILE:
        return "слишком много открытых файлов";
    case ETXTBSY:
        return "текстовый файл занят";
    case EFBIG:
        return "файл слишком велик";
    case ENOSPC:
        return "нет места на диске";
    case ESPIPE:
        return "недопустимое позиционирование";
    case EROFS:
        return "файловая система только для чтения";
    case EMLINK:
        return "слишком много ссылок";
    case EPIPE:
        return "канал закрыт";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case ENOTEMPTY:
        return "папка не пуста";
    case ELOOP:
        return "слишком много уровней символических ссылок";
    case EDQUOT:
        return "превышена дисковая квота";
    case ETIMEDOUT:
        return "время ожидания соединения истекло";
    case ECONNREFUSED:
        return "в соединении отказано";
    case ECONNRESET:
        return "соединение сброшено";
    case EHOSTUNREACH:
        return "нет маршрута до узла";
    case ENETUNREACH:
        return "сеть недоступна";
    case EAGAIN:
        return "ресурс временно недоступен";
    case EILSEQ:
        return "недопустимая последовательность байтов";
    case EOPNOTSUPP:
        return "операция не поддерживается";
    case ENOSYS:
        return "функция не реализована";
    case EOVERFLOW:
        return "значение слишком велико";
    case ESTALE:
        return "устаревший дескриптор файла";
    case ECONNABORTED:
        return "соединение прервано";
    case ENOTCONN:
        return "нет соединения";
    case EADDRINUSE:
        return "адрес уже используется";
    case EADDRNOTAVAIL:
        return "адрес недоступен";
    default:
        return nullptr;
    }
}

// Covers only some of the kError constants; the service codes known to WinErrorCategory fall
// through to the numbered phrase here.
const char* WinText(int code) {
    switch (code) {
    case kErrorSuccess:
        return "операция успешно завершена";
    case kErrorFileNotFound:
        return "не удается найти указанный файл";
    case kErrorPathNotFound:
        return "не удается найти указанный путь";
    case kErrorAccessDenied:
        return "отказано в доступе";
    case kErrorDiskFull:
        return "нет места на диске";
    case kErrorInvalidName:
        return "синтаксическая ошибка в имени файла, имени папки или метке тома";
    case kErrorBadExeFormat:
        return "файл не является приложением";
    default:
        return nullptr;
    }
}

} // namespace

std::string SystemErrorText(const std::error_code& ec) {
    // On this platform both categories carry errno values, so one table serves both.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
        const char* text = ErrnoText(ec.value());
        // For example, value 9999 is not in the table and gives "системная ошибка 9999".
        return text != nullptr ? text : "системная ошибка " + std::to_string(ec.value());
    }
    // The category object is compared by identity; WinErrorCategory always returns the same static
    // instance, so this test holds for every code made with it.
    if (ec.category() == WinErrorCategory()) {
        const char* text = WinText(ec.value());
        return text != nullptr ? text : "системная ошибка " + std::to_string(ec.value());
    }
    // Other categories keep their own wording, which need not be Russian.
    return ec.message();
}

} // namespace platform
