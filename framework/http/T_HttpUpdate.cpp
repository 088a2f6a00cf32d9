// The self-update: the program file is compared with the update service's
// file time, fetched into "<name>_tmp" through a temporary file of its own,
// checked against the service's CRC-32 and only then swapped in; a command
// file started detached restarts the new program once this process has ended.
// Whatever fails before the swap leaves the program file as it was, and no
// failure starts the old build again: it would only update itself once more.
// One update of a program file at a time (UpdSelfLock.h): from the decision
// to update until the swap and the restart command, no other updater can
// touch "_tmp", "_old" or the program file. What would refuse for sure (the
// command, a leftover in the way) is found before anything is fetched.
#include "framework/http/T_Http.h"

#include "framework/http/DownloadPart.h"
#include "framework/http/DownloadWorker.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/MakerServers.h"
#include "framework/http/UpdSelf.h"
#include "framework/http/UpdSelfLock.h"
#include "framework/http/UrlParts.h"
#include "framework/log/FuncsLog.h"
#include "framework/log/ThreadLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/platform/Process.h"
#include "framework/platform/Spawn.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/FileUtils.h"
#include "framework/system/T_Cmd.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CodePage.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kPumpMs = 300;
constexpr int kReadTimeoutMs = 5000;
constexpr int kFetchTimeoutMs = 10000;
// Setting the file time: at once, then up to 15 more times this far apart.
constexpr int kTimeTries = 16;
constexpr int kTimePauseMs = 5000;
constexpr int kSwapPauseMs = 2000;
constexpr const char* kTimeFormat = "dd.mm.yyyy hh:nn:ss";

const std::string kRetryHint = ", для повтора обновления нужно перезапустить программу";

struct UpdateState : TTransferJob {
    std::string AURL;
    std::string cfFileName;
};

// The service's URL for a path and the program's name, in the system's ANSI
// code page and percent-encoded.
std::string ServiceUrl(const std::string& base, const char* path, const std::string& name) {
    std::string url = base;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + path + text::URLEncode(text::Encode(name, text::AnsiCodePage()), false);
}

// Last write to the second, local time; none for a missing file.
bool LocalWriteTime(const std::string& file, text::DateTime& value) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    value = text::FromTimeT(st.st_mtime);
    return true;
}

std::string WriteTimeText(const std::string& file) {
    text::DateTime value;
    return LocalWriteTime(file, value) ? text::FormatDateTime(kTimeFormat, value) : std::string("нет");
}

// a - b in days, counted from whole seconds so that a second reads as one.
std::string DaysText(text::DateTime a, text::DateTime b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(text::ToTimeT(a) - text::ToTimeT(b)) / 86400.0);
    return buf;
}

bool SetWriteTime(const std::string& file, text::DateTime dt) {
    for (int i = 0; i < kTimeTries; ++i) {
        if (i > 0)
            HttpPause(kTimePauseMs);
        if (fileutils::SetFileWriteTime(file, fileutils::DateTimeToFileTime(dt)))
            return true;
    }
    return false;
}

// The new program file runs like the old one: its permission bits.
bool CopyMode(const std::string& from, const std::string& to) {
    struct stat st {};
    return ::stat(from.c_str(), &st) == 0 && ::chmod(to.c_str(), st.st_mode & 07777) == 0;
}

// Starts the command file in a session of its own, not waited for: it
// outlives this process. Its output goes nowhere. With a lock it holds the
// update's lock too (as kUpdSelfLockFd).
bool StartDetached(const std::string& script, const platform::UniqueFd* lock) {
    std::error_code ec;
    const platform::UniqueFd null = platform::OpenFd("/dev/null", O_WRONLY, 0, ec);
    if (!null)
        return false;
    platform::SpawnRequest request;
    request.argv = {"setsid", "-f", "/bin/sh", script};
    request.fds = {{null.get(), 1}, {null.get(), 2}};
    if (lock != nullptr)
        request.fds.emplace_back(lock->get(), kUpdSelfLockFd);
    // In our group: the group of a child that ends at once may not be killed
    // before the fork of setsid has left it.
    request.newProcessGroup = false;
    platform::ChildProcess child = platform::Spawn(request, ec);
    return child && child.Wait() == 0;
}

void Fail(UpdateState& st, const std::string& message) {
    st.MsgError = message + kRetryHint;
    WriteLog("Error: T_Http.UpdateApplVerWithProgress: " + message);
}

// The same with the system's reason: Russian for the user, with its own
// words in the log.
void Fail(UpdateState& st, const std::string& message, const std::error_code& ec) {
    st.MsgError = message + ": " + platform::SystemErrorText(ec) + kRetryHint;
    WriteLog("Error: T_Http.UpdateApplVerWithProgress: " + message + ": " + platform::SystemErrorLogText(ec));
}

// Both forms of the restart command, made before anything is fetched: a
// name the command cannot carry must not leave a fetched file, let alone a
// swapped program file without a restart.
struct RestartCommands {
    std::string moved;
    std::string copy;
};

bool MakeCommands(UpdateState& st, const TUpdSelfFiles& f, const THttpSettings& settings, RestartCommands& out) {
    try {
        out.moved = UpdSelfScript(TUpdSelfKind::Moved, f, settings.UpdateRestartWaitMs).ToSh();
        out.copy = UpdSelfScript(TUpdSelfKind::Copy, f, settings.UpdateCopyWaitMs).ToSh();
        return true;
    } catch (const std::invalid_argument& e) {
        Fail(st, "Командный файл обновления " + f.script + " не может быть составлен: " + e.what());
        return false;
    }
}

// Removes a file or link of that name, never a folder: false when the name
// stays, with folder set or ec saying why.
bool RemoveNonFolder(const std::string& name, bool& folder, std::error_code& ec) {
    struct stat st {};
    folder = ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder)
        return false;
    if (::unlink(name.c_str()) == 0 || errno == ENOENT)
        return true;
    ec = platform::Errno();
    return false;
}

// Clears what an earlier update left under the names this one needs, under
// the lock, so no other updater is using them. "<name>_tmp" is removed even
// read-only (a failed update copied the program's mode to it): the folder
// decides, not the file. "<name>_old" is removed too; a folder of that name
// stays (not ours to remove) and the command copies the new build in, but a
// file the user may not remove (a sticky folder, another user's file) stops
// the update, as neither the swap nor the command could be trusted.
bool ClearLeftovers(UpdateState& st, const TUpdSelfFiles& f) {
    bool folder = false;
    std::error_code ec;
    const std::string temp = UpdSelfTemp(f);
    if (!RemoveNonFolder(temp, folder, ec)) {
        st.MsgError = "Временный файл обновления " + temp + " занят или недоступен для записи" + kRetryHint;
        WriteLog("Error: T_Http.UpdateApplVerWithProgress: " + st.MsgError);
        return false;
    }
    const std::string old = UpdSelfOld(f);
    if (!RemoveNonFolder(old, folder, ec) && !folder) {
        Fail(st, "Не удалось удалить файл " + old + " прошлого обновления", ec);
        return false;
    }
    return true;
}

// Swaps the checked "_tmp" in and starts the restart command; false with
// st.MsgError when it cannot (the program file is then the new one or still
// the old one, never missing). The Copy form takes the lock along.
bool SwapAndRestart(UpdateState& st, const TUpdSelfFiles& f, const RestartCommands& commands,
                    const platform::UniqueFd& lock) {
    const std::string program = f.folder + f.name;
    TUpdSelfKind kind = TUpdSelfKind::Copy;
    if (T_File::FileRename(program, UpdSelfOld(f))) {
        if (T_File::FileRename(UpdSelfTemp(f), program)) {
            HttpPause(kSwapPauseMs);
            kind = TUpdSelfKind::Moved;
        } else {
            T_File::FileRename(UpdSelfOld(f), program); // the copy puts it in place later
        }
    } else if (!platform::NameExists(UpdSelfOld(f)) && !platform::FileHeldByOther(program)) {
        // No name in the way and no holder that lets go: the folder refuses
        // (a sticky folder and another user's file, a read-only file system),
        // and the command's move after our end would be refused the same way.
        Fail(st, "Не удалось переместить файл программы " + program + " в " + UpdSelfOld(f));
        return false;
    }
    const std::string uplman = f.folder + "uplman" + T_Cmd::kFileExt;
    if (T_File::FileExists(uplman))
        T_File::FileDelete(uplman);
    const bool moved = kind == TUpdSelfKind::Moved;
    std::string why;
    try {
        std::error_code ec;
        if (platform::ReplaceFileContent(f.script, moved ? commands.moved : commands.copy, 0700, ec) !=
            platform::Replaced::OnDisk)
            why = platform::SystemErrorLogText(ec);
        else if (!StartDetached(f.script, moved ? nullptr : &lock))
            why = "не удалось запустить";
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!why.empty()) {
        WriteLog("Error: T_Http.UpdateApplVerWithProgress: командный файл " + f.script + ": " + why);
        st.MsgError = "Не удалось запустить командный файл обновления " + f.script + kRetryHint;
        return false;
    }
    return true;
}

// The answer of the file request, when it is not the file: a status other
// than 200 or 206, or the server's error page. Empty for a file.
std::string NotTheFile(const THttpClient& http, const TDownloadPart& part, const std::string& url,
                       const std::string& target) {
    const int code = http.ServerStatusCode();
    const std::string answer = url + " : " + std::to_string(code) + ", " + http.ServerReasonPhrase();
    std::string text;
    if (code == 404)
        text = "Отсутствует файл на сайте: " + answer;
    else if (code != 200 && code != 206)
        text = "Не удалось загрузить файл " + answer;
    else if (const std::string page = part.ErrorPage(); !page.empty()) {
        WriteLog("Файл " + target + " не загружен, ошибка: " + page);
        return page;
    } else
        return {};
    WriteLog(text);
    return text;
}

// The lock of the program file's updates; none, with the reason logged or
// st.MsgError set, when another updater kept it past the wait, the name is
// no regular file or the lock file cannot be opened.
platform::UniqueFd LockUpdates(UpdateState& st, const TUpdSelfFiles& f, const THttpSettings& settings) {
    const std::string file = UpdSelfLock(f);
    TUpdSelfLock lock = TakeUpdSelfLock(file, std::chrono::milliseconds(0));
    if (lock.state == TUpdSelfLock::State::Busy) {
        WriteLog("Обновление " + f.name + " выполняет другой экземпляр программы, ждём его окончания");
        lock = TakeUpdSelfLock(file, std::chrono::milliseconds(settings.UpdateLockWaitMs));
    }
    switch (lock.state) {
    case TUpdSelfLock::State::Held:
        return std::move(lock.fd);
    case TUpdSelfLock::State::Busy:
        WriteLog("Обновление " + f.name + " пропущено: его выполняет другой экземпляр программы");
        break;
    case TUpdSelfLock::State::Refused:
        // Something another user may have put there: it stays until removed,
        // and with it no update runs, so it is told, not only logged.
        st.MsgError = "Обновление " + f.name + " не выполнено: " + lock.reason + ". Удалите его, чтобы программа "
                      "могла обновляться";
        WriteLog("Error: T_Http.UpdateApplVerWithProgress: " + st.MsgError);
        break;
    case TUpdSelfLock::State::Failed:
        Fail(st, lock.reason);
        break;
    }
    return {};
}

void UpdateWorker(UpdateState& st) {
    const THttpSettings settings = HttpSettings();
    TUpdSelfFiles f;
    f.folder = GetProgramDir();
    f.name = T_FileName::ExtractFileNameExt(st.cfFileName);
    f.script = f.folder + "updself" + T_Cmd::kFileExt;
    f.pid = platform::CurrentProcessId();
    const std::string& name = f.name;
    const std::string temp = UpdSelfTemp(f);

    std::string version =
        T_Http::ReadText(ServiceUrl(st.AURL, maker::kUpdateVersion, name), kReadTimeoutMs, {}, swNoLog, htSBB, -1);
    if (version.empty()) {
        WriteLog("Ошибка подключения к серверу для запроса версии или нет файла");
        return;
    }
    version = RemoveAllNoCase(version, "DateTime: ");
    text::DateTime server;
    if (!text::TryStrToDateTimeFmt(version, "dd.mm.yyyy", ".", "hh:nn:ss", ":", server)) {
        WriteLog("Не верно задано время файла обновления " + name + " " + text::EscapeControls(version));
        return;
    }
    // The server's time as the local clock keeps it: one in the spring gap of
    // daylight saving does not exist and is written as the hour after. The
    // file is compared with what it was given, or it would be fetched again
    // at every start.
    const std::string written = text::FormatDateTime(kTimeFormat, text::FromTimeT(text::ToTimeT(server)));
    const std::string serverText = text::FormatDateTime(kTimeFormat, server);
    text::DateTime local;
    auto current = [&] {
        if (LocalWriteTime(f.folder + name, local) && text::FormatDateTime(kTimeFormat, local) != written)
            return false;
        WriteLog("No need update for " + name);
        return true;
    };
    if (current())
        return;
    const platform::UniqueFd lock = LockUpdates(st, f, settings);
    // Looked at again once it is ours: an updater we waited for has put the
    // server's build in place.
    RestartCommands commands;
    if (!lock || current() || !MakeCommands(st, f, settings, commands) || !ClearLeftovers(st, f))
        return;
    // Both as written: a difference of a second in either direction updates.
    const std::string localText = text::FormatDateTime(kTimeFormat, local);
    if (st.frame)
        st.frame->Create("Загрузка " + name);
    WriteLog("Updating file because " + localText + " <> " + serverText + ", " + DaysText(local, server));
    const std::string hash = RemoveAllNoCase(
        T_Http::ReadText(ServiceUrl(st.AURL, maker::kUpdateHash, name), kReadTimeoutMs, {}, swNoLog, htSBB, -1),
        "Hash: ");

    THttpClient http(kFetchTimeoutMs);
    http.MaxRedirects = settings.MaxRedirects;
    TDownloadPart part(temp);
    std::string error;
    const std::string url = ServiceUrl(st.AURL, maker::kUpdateFiles, name);
    const bool fetched = T_Http::IntDownloadFile(http, url, part, st.frame ? st.frame->Progress() : nullptr, error);
    std::error_code ec;
    std::string notTheFile;
    if (st.frame && st.frame->Cancelled()) {
        WriteLog("Error loading file " + name + " " + error);
        st.MsgError = DownloadCancelledText(name) + kRetryHint;
    } else if (!fetched) {
        WriteLog("Error loading file " + name + " " + error);
        st.MsgError = "Файл не закачался" + kRetryHint;
    } else if (notTheFile = NotTheFile(http, part, url, temp); !notTheFile.empty()) {
        st.MsgError = notTheFile + kRetryHint;
    } else if (const bool same = std::to_string(part.Crc32()) == hash; !part.PlaceAs(temp, ec)) {
        st.MsgError = "Файл не закачался" + kRetryHint;
        WriteLog("Error loading file " + name + " " + temp + ": " + platform::SystemErrorLogText(ec));
    } else if (!same) {
        WriteLog("Error hash for loading file " + name);
        st.MsgError = "Файл закачался, но хэш неверный" + kRetryHint;
    } else if (!SetWriteTime(temp, server)) {
        // Without the server's time the new program would fetch itself again at every start.
        Fail(st, "Не удалось установить время файла обновления " + temp);
    } else if (const std::string set = WriteTimeText(temp); set != written) {
        // The file system cannot hold that time (its range, its steps): the
        // new build would differ from the server at every start and update again.
        Fail(st, "Время файла обновления " + temp + " не удалось установить точно: " + set + " вместо " + written);
    } else if (!CopyMode(f.folder + name, temp)) {
        // Only after the time: setting it opens the file for writing, which
        // the mode of a program file installed read-only (0555) would refuse.
        Fail(st, "Не удалось установить права доступа файла обновления " + temp);
    } else {
        st.IsSuccess = SwapAndRestart(st, f, commands, lock);
    }
}

} // namespace

bool T_Http::UpdateApplVerWithProgress(const std::string& AURL, const std::string& cfFileName,
                                       IDownloadFrameHost* rfFrm, IMainThread* AMainThread) {
    auto st = std::make_shared<UpdateState>();
    st->AURL = AURL;
    st->cfFileName = cfFileName;
    st->frame = TDownloadFrame::Make(rfFrm, AMainThread);
    st->FrameFreeLine = "Loading frame free";
    // A successful update keeps its frame up until the process ends.
    RunTransferJob(
        *st, [st] { UpdateWorker(*st); },
        [](const std::string& why) { return "Ошибка обновления: " + why + kRetryHint; },
        "UpdateApplVerWithProgress", false, kPumpMs, AMainThread);
    if (st->IsSuccess) {
        WriteLog("Обновление прошло успешно, завершаем себя");
        // The units' finalisation still runs: the log thread writes what is queued.
        StopLogThread();
        std::exit(0);
    }
    if (!st->MsgError.empty())
        throw std::runtime_error(st->MsgError);
    return false;
}
