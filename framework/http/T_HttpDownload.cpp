// The file download: a worker thread fetches the file into "<file>.part",
// checks it against the server's CRC-32 and only then puts it in place, so a
// good file already there is never lost to a failed download.
#include "framework/http/T_Http.h"

#include "framework/archive/MyZipper.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/IDownloadFrameHost.h"
#include "framework/http/MakerServers.h"
#include "framework/http/UrlParts.h"
#include "framework/http/ZlibCodec.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/UniqueFd.h"
#include "framework/steps/IMainThread.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CodePage.h"
#include "framework/text/FileUtils.h"
#include "framework/text/TextUtils.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How often the waiting caller pumps the main thread's queue.
constexpr int kPumpMs = 100;
constexpr int kGetsPerAttempt = 4;
constexpr size_t kErrorPageHead = 20;

// One download, shared by the caller, its worker and the queued frame calls.
struct DownloadState {
    std::string AURL;
    std::string AFileName;
    std::string AURL_crc;
    std::string AUnpackPath;
    std::string AFrmCaption;
    int QtyRepeat = 0;
    IDownloadFrameHost* AFrm = nullptr;
    IMainThread* mainThread = nullptr;
    bool frameRequested = false;        // worker only
    std::atomic<bool> frameShown{false}; // set on the main thread
    std::string res;                    // read by the caller after InProcess
    std::atomic<bool> InProcess{false};
};

// Removes a file or a link by that name (never what a link points to); a folder stays.
void RemoveFileOrLink(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(name.c_str());
}

void Fail(DownloadState& st, const std::string& text) {
    st.res = text;
    WriteLog(text);
}

// The checksum of AURL_crc: only a 200 answer whose trimmed body is all digits.
std::string ExpectedChecksum(const std::string& url, int timeoutMs) {
    const TResponsePtr r = T_Http::ReadResponse(url, timeoutMs, {}, swNoLog, htSBB, T_Http::kDefaultRepeat);
    const std::string text = text::Trim(r->ContentAsString());
    return r->StatusCode == 200 && text::IsDigits(text) ? text : std::string();
}

void QueueFrameCreation(const std::shared_ptr<DownloadState>& st) {
    if (st->AFrm == nullptr || st->mainThread == nullptr)
        return;
    const std::string caption = !st->AFrmCaption.empty()
                                    ? st->AFrmCaption
                                    : text::TranslateText("Загрузка ") + T_FileName::ExtractFileNameExt(st->AFileName);
    st->frameRequested = true;
    st->mainThread->Post([st, caption] {
        st->AFrm->CreateFrame(caption);
        st->frameShown = true;
    });
}

// Puts the checked download in place of the target; a folder there is kept.
bool PlaceFile(const std::string& part, const std::string& target) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(target, ec)))
        return false;
    fs::rename(part, target, ec);
    return !ec;
}

void Unpack(DownloadState& st) {
    const std::string& file = st.AFileName;
    try {
        TZipper zipper;
        zipper.SetIsJclCompression(false);
        zipper.SetFilename(file);
        zipper.Extract(st.AUnpackPath, nullptr);
    } catch (const std::exception& e) {
        // A kept archive would match its checksum next time and never be unpacked.
        Fail(st, "Ошибка при распаковке архива " + file + ": " + e.what());
        RemoveFileOrLink(file);
        return;
    }
    WriteLog("Удаляем архив " + file);
    RemoveFileOrLink(file);
}

void Transfer(const std::shared_ptr<DownloadState>& stp) {
    DownloadState& st = *stp;
    const THttpSettings settings = HttpSettings();
    const std::string& file = st.AFileName;
    const int repeat = T_Http::AttemptsOf(st.QtyRepeat);

    bool need = true;
    std::string expected;
    if (!st.AURL_crc.empty()) {
        expected = ExpectedChecksum(st.AURL_crc, settings.DownloadTimeoutMs);
        need = !expected.empty();
        if (!need) {
            Fail(st, "Неудача при закачке файла " + file + ", отсутствует CRC32 файл на сервере");
        } else if (T_File::FileExists(file)) {
            need = T_Http::FileCrc32Text(file) != expected;
        } else {
            const std::string folder = T_FileName::ExtractFileFolder(file);
            if (!folder.empty())
                fs::create_directories(folder);
        }
    }
    if (!need)
        return;

    QueueFrameCreation(stp);
    const std::string part = file + ".part";
    std::string ResDescription; // kept across attempts
    bool verified = false;
    for (int count = 0; need;) {
        st.res.clear();
        THttpClient http(settings.DownloadTimeoutMs);
        http.MaxRedirects = settings.MaxRedirects;
        THttpSizeKnown progress;
        if (st.frameShown)
            progress = [frame = st.AFrm](int64_t total, int64_t current, bool&) { frame->OnProgress(total, current); };
        WriteLog("Загружаем файл " + st.AURL + ": " + file);
        if (T_Http::IntDownloadFile(http, st.AURL, part, progress, ResDescription)) {
            const int code = http.ServerStatusCode();
            if (code == 200 || code == 206) {
                if (!T_File::FileExists(part)) {
                    Fail(st, "Ошибка при записи файла " + file);
                } else if (text::FileContainsText(part, "Error:", kErrorPageHead)) {
                    st.res = text::FileToAnsi(part);
                    WriteLog("Файл " + file + " не загружен, ошибка: " + st.res);
                    RemoveFileOrLink(part);
                } else if (const std::string local = T_Http::FileCrc32Text(part);
                           !expected.empty() && local != expected) {
                    Fail(st, "Загружен файл " + file + ", но CRC32 не совпадает(l=" + local + ", s=" + expected +
                                 "), загружаем снова");
                } else if (!PlaceFile(part, file)) {
                    Fail(st, "Ошибка при записи файла " + file);
                    need = false;
                } else {
                    WriteLog("Загружен файл " + file);
                    need = false;
                    verified = true;
                }
            } else if (code == 404) {
                ResDescription = st.AURL + " : " + std::to_string(code) + ", " + http.ServerReasonPhrase();
                Fail(st, "Отсутствует файл на сайте: " + ResDescription);
                need = false;
            } else {
                Fail(st, "Не удалось загрузить файл " + ResDescription);
            }
        } else {
            Fail(st, "Ошибка при загрузке файла " + file + " " + ResDescription);
        }
        if (++count > repeat)
            break;
        HttpPause(T_Http::kPauseMs);
    }
    RemoveFileOrLink(part);
    if (verified && !st.AUnpackPath.empty())
        Unpack(st);
}

void DownloadFileThread(const std::shared_ptr<DownloadState>& st) {
    try {
        Transfer(st);
    } catch (const std::exception& e) {
        // Whatever ended the worker, the caller never hears success.
        Fail(*st, "Ошибка при загрузке файла " + st->AFileName + " " + e.what());
    } catch (...) {
        Fail(*st, "Ошибка при загрузке файла " + st->AFileName + " (неизвестная ошибка)");
    }
    RemoveFileOrLink(st->AFileName + ".part");
    if (st->frameRequested)
        st->mainThread->Post([st] {
            if (st->frameShown)
                st->AFrm->FreeFrame();
        });
    st->InProcess = false;
}

} // namespace

std::string T_Http::FileCrc32Text(const std::string& fileName) { return std::to_string(T_File::FileHash(fileName)); }

bool T_Http::IntDownloadFile(THttpClient& http, const std::string& AURL, const std::string& AFileName,
                             const THttpSizeKnown& AOnHttpProgress, std::string& ResDescription) {
    RemoveFileOrLink(AFileName);
    std::string currentUrl = AURL;
    std::string replaceHost;
    bool completed = false;
    for (int get = 1; get <= kGetsPerAttempt && !completed; ++get) {
        std::error_code ec;
        platform::UniqueFd fd =
            platform::OpenFd(AFileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644, ec);
        if (!fd)
            throw std::system_error(ec, AFileName);
        const std::string wireUrl =
            PrepareLookedUpAttempt(http, AURL, get, {"Cache-Control: no-cache"}, currentUrl, replaceHost);
        http.OnProgress = AOnHttpProgress;
        try {
            http.Get(AddUrlParams(wireUrl, {RandomParam()}), [&fd](const char* data, size_t size) {
                std::error_code wec;
                if (!platform::WriteAll(fd.get(), data, size, wec))
                    throw std::system_error(wec, "write");
            });
            completed = true;
        } catch (const std::exception& e) {
            ResDescription = e.what();
        }
    }
    if (!completed)
        RemoveFileOrLink(AFileName);
    return completed;
}

std::string T_Http::DownloadFile(const std::string& AURL, const std::string& AFileName, IDownloadFrameHost* AFrm,
                                 TuwUpdateKind AUpdate, const std::string& AURL_crc, const std::string& AFrmCaption,
                                 const std::string& AUnpackPath, int QtyRepeat, IMainThread* AMainThread) {
    if (text::Trim(AURL).empty())
        return {};
    const std::string host = HttpSettings().DownloadHost;
    const bool onDownloadServer = !host.empty() && AURL.find(host) != std::string::npos;
    if (AUpdate == uwDontUpdate && AURL_crc.empty() && !onDownloadServer && T_File::FileExists(AFileName))
        return "Файл уже существует. Загрузка отменена.";

    auto st = std::make_shared<DownloadState>();
    st->AURL = AURL;
    if (GetFileNameFromURL(st->AURL).empty()) {
        if (st->AURL.back() != '/')
            st->AURL += "/";
        st->AURL += T_FileName::ExtractFileNameExt(AFileName);
    }
    st->AURL_crc = AURL_crc;
    if (st->AURL_crc.empty() && !host.empty()) {
        for (const char* scheme : {"http://", "https://"}) {
            const std::string prefix = scheme + host + maker::kDownloads;
            if (text::PosNoCase(prefix, st->AURL) > 0) {
                st->AURL_crc = scheme + host + maker::kCrcService +
                               text::URLEncode(text::Encode(RemoveAllNoCase(st->AURL, prefix), text::CodePage::Cp1251),
                                               false);
                break;
            }
        }
    }
    st->AFileName = AFileName;
    st->AUnpackPath = AUnpackPath;
    st->AFrmCaption = AFrmCaption;
    st->QtyRepeat = QtyRepeat;
    st->AFrm = AFrm;
    st->mainThread = AMainThread;

    st->InProcess = true;
    const std::jthread worker(DownloadFileThread, st); // joined however the caller leaves
    while (st->InProcess) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpMs));
        if (AMainThread != nullptr && AMainThread->IsMainThread())
            AMainThread->Pump();
    }
    return st->res;
}
