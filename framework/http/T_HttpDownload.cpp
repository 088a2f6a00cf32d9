// The file download: a worker thread fetches the file into a temporary file
// of its own beside the target, checks it against the server's CRC-32 and
// only then puts it in place, so a good file already there is never lost to a
// failed download and two downloads of one target never meet.
#include "framework/http/T_Http.h"

#include "framework/archive/MyZipper.h"
#include "framework/http/DownloadPart.h"
#include "framework/http/DownloadWorker.h"
#include "framework/http/HttpSettings.h"
#include "framework/http/MakerServers.h"
#include "framework/http/UrlParts.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CodePage.h"
#include "framework/text/TextUtils.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How often the waiting caller pumps the main thread's queue.
constexpr int kPumpMs = 100;
constexpr int kGetsPerAttempt = 4;

// One download, shared by the caller and its worker.
struct DownloadState {
    std::string AURL;
    std::string AFileName;
    std::string AURL_crc;
    std::string AUnpackPath;
    std::string ALinksWithin;
    std::string AFrmCaption;
    int QtyRepeat = 0;
    std::shared_ptr<TDownloadFrame> frame; // none without a window
    std::string res;                       // read by the caller after the worker ended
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

// The checksum of AURL_crc: only a 200 answer whose trimmed body is all
// digits. Without one, `why` gets the transport's text when no attempt was
// answered at all (the server unreachable), else stays empty.
std::string ExpectedChecksum(const std::string& url, int timeoutMs, std::string& why) {
    const TResponsePtr r = T_Http::ReadResponse(url, timeoutMs, {}, swNoLog, htSBB, T_Http::kDefaultRepeat);
    const std::string text = text::Trim(r->ContentAsString());
    if (r->StatusCode == 200 && text::IsDigits(text))
        return text;
    if (r->StatusCode == 0)
        why = r->ErrorText;
    return {};
}

void Unpack(DownloadState& st) {
    const std::string& file = st.AFileName;
    try {
        TZipper zipper;
        zipper.SetIsJclCompression(false);
        zipper.SetFilename(file);
        zipper.SetLinksWithin(st.ALinksWithin);
        zipper.Extract(st.AUnpackPath, nullptr);
    } catch (const std::exception& e) {
        // A kept archive would match its checksum next time and never be
        // unpacked. Not fetched again: an archive that matched its checksum
        // but fails to unpack (a damaged or cut entry) is so on the server.
        Fail(st, "Ошибка при распаковке архива " + file + ": " + e.what());
        RemoveFileOrLink(file);
        return;
    }
    WriteLog("Удаляем архив " + file);
    RemoveFileOrLink(file);
}

void Transfer(DownloadState& st) {
    const THttpSettings settings = HttpSettings();
    const std::string& file = st.AFileName;
    const int repeat = T_Http::AttemptsOf(st.QtyRepeat);

    bool need = true;
    std::string expected;
    if (!st.AURL_crc.empty()) {
        std::string why;
        expected = ExpectedChecksum(st.AURL_crc, settings.DownloadTimeoutMs, why);
        need = !expected.empty();
        if (!need) {
            // An unreachable server reads as a missing checksum: its reason is told too.
            Fail(st, "Неудача при закачке файла " + file + ", отсутствует CRC32 файл на сервере" +
                         (why.empty() ? "" : ", ошибка: " + why));
        } else if (T_File::FileExists(file)) {
            need = T_Http::FileCrc32Text(file) != expected;
        } else {
            const std::string folder = T_FileName::ExtractFileFolder(file);
            if (std::error_code ec; !folder.empty() && !fs::create_directories(folder, ec) && ec) {
                WriteLog("Error: T_Http.DownloadFile: " + folder + ": " + ec.message());
                throw platform::SystemFailure(ec, "не удалось создать папку " + folder);
            }
        }
    }
    if (!need)
        return;

    if (st.frame)
        st.frame->Create(!st.AFrmCaption.empty()
                             ? st.AFrmCaption
                             : text::TranslateText("Загрузка ") + T_FileName::ExtractFileNameExt(file));
    TDownloadPart part(file);
    std::string ResDescription; // kept across attempts
    bool verified = false;
    for (int count = 0; need;) {
        st.res.clear();
        THttpClient http(settings.DownloadTimeoutMs);
        http.MaxRedirects = settings.MaxRedirects;
        WriteLog("Загружаем файл " + st.AURL + ": " + file);
        const bool completed = T_Http::IntDownloadFile(http, st.AURL, part, st.frame ? st.frame->Progress() : nullptr,
                                                       ResDescription);
        if (st.frame && st.frame->Cancelled()) {
            Fail(st, DownloadCancelledText(file));
            break;
        }
        if (completed) {
            const int code = http.ServerStatusCode();
            if (code == 200 || code == 206) {
                if (st.res = part.ErrorPage(); !st.res.empty()) {
                    WriteLog("Файл " + file + " не загружен, ошибка: " + st.res);
                } else if (const std::string local = std::to_string(part.Crc32());
                           !expected.empty() && local != expected) {
                    Fail(st, "Загружен файл " + file + ", но CRC32 не совпадает(l=" + local + ", s=" + expected +
                                 "), загружаем снова");
                } else if (std::error_code ec; !part.PlaceAs(file, ec)) {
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
    part.Remove();
    if (verified && !st.AUnpackPath.empty())
        Unpack(st);
}

void DownloadFileThread(DownloadState& st) {
    try {
        Transfer(st);
    } catch (const std::exception& e) {
        // Whatever ended the worker, the caller never hears success.
        Fail(st, "Ошибка при загрузке файла " + st.AFileName + " " + e.what());
    } catch (...) {
        Fail(st, "Ошибка при загрузке файла " + st.AFileName + " (неизвестная ошибка)");
    }
    if (st.frame)
        st.frame->Free();
}

} // namespace

std::string T_Http::FileCrc32Text(const std::string& fileName) { return std::to_string(T_File::FileHash(fileName)); }

bool T_Http::IntDownloadFile(THttpClient& http, const std::string& AURL, TDownloadPart& APart,
                             const THttpSizeKnown& AOnHttpProgress, std::string& ResDescription) {
    std::string currentUrl = AURL;
    std::string replaceHost;
    for (int get = 1; get <= kGetsPerAttempt; ++get) {
        APart.Truncate();
        const std::string wireUrl =
            PrepareLookedUpAttempt(http, AURL, get, {"Cache-Control: no-cache"}, currentUrl, replaceHost);
        http.OnProgress = AOnHttpProgress;
        try {
            http.Get(AddUrlParams(wireUrl, {RandomParam()}),
                     [&APart](const char* data, size_t size) { APart.Write(data, size); });
            return true;
        } catch (const THttpCancelled& e) {
            ResDescription = e.what();
            break; // the user's stop is not retried
        } catch (const std::exception& e) {
            ResDescription = e.what();
        }
    }
    APart.Truncate();
    return false;
}

bool T_Http::IntDownloadFile(THttpClient& http, const std::string& AURL, const std::string& AFileName,
                             const THttpSizeKnown& AOnHttpProgress, std::string& ResDescription) {
    TDownloadPart part(AFileName);
    if (!IntDownloadFile(http, AURL, part, AOnHttpProgress, ResDescription))
        return false;
    std::error_code ec;
    if (!part.PlaceAs(AFileName, ec)) {
        WriteLog("Error: T_Http.IntDownloadFile: " + AFileName + ": " + ec.message());
        throw platform::SystemFailure(ec, "не удалось сохранить файл " + AFileName);
    }
    return true;
}

std::string T_Http::DownloadFile(const std::string& AURL, const std::string& AFileName, IDownloadFrameHost* AFrm,
                                 TuwUpdateKind AUpdate, const std::string& AURL_crc, const std::string& AFrmCaption,
                                 const std::string& AUnpackPath, int QtyRepeat, IMainThread* AMainThread,
                                 const std::string& ALinksWithin) {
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
    st->ALinksWithin = ALinksWithin;
    st->AFrmCaption = AFrmCaption;
    st->QtyRepeat = QtyRepeat;
    st->frame = TDownloadFrame::Make(AFrm, AMainThread);
    RunWorkerAndWait([st] { DownloadFileThread(*st); }, kPumpMs, AMainThread);
    return st->res;
}
