#pragma once
// The HTTP functions of the framework as class methods: the request engine
// with its attempts, the plain GET engine, the entry points that build a
// request, and the file download with its checksum test.
#include "framework/http/THttpClient.h"
#include "framework/http/T_Request.h"
#include "framework/http/T_Response.h"

#include <openssl/x509.h>

#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class IDownloadFrameHost;
class IMainThread;
class TDownloadPart;

enum TswLogKind { swWriteLog, swNoLog };
enum ThtHttpComponentKind { htSynapse, htSBB };
enum TuwUpdateKind { uwDontUpdate, uwUpdate };

using THeaderLines = std::vector<std::string>;

class T_Http {
public:
    T_Http() = delete;

    // -1 as a number of attempts: the default of five.
    static constexpr int kDefaultRepeat = -1;
    static constexpr int kDefaultAttempts = 5;
    // The pause between two attempts.
    static constexpr int kPauseMs = 100;
    // The attempts a QtyRepeat stands for.
    static int AttemptsOf(int QtyRepeat) { return QtyRepeat == kDefaultRepeat ? kDefaultAttempts : QtyRepeat; }

    // --- helpers
    // Appends key=value parameters, unencoded, with "?" or "&"; a URL of scheme
    // and host only first gets a "/".
    static std::string AddUrlParams(const std::string& URL, const std::vector<std::string>& params);
    // The lines of one attempt as they go to the wire: the pseudo line
    // "ReplaceHost: <host>" is taken out (the last one names the host whose
    // address the connection uses), and a line already in clientLines is not
    // sent twice. The Host header itself comes from the URL's host name.
    static THeaderLines RewriteHostHeader(const THeaderLines& instanceLines, const THeaderLines& clientLines,
                                          std::string& replaceHost);
    // Replace the stream's content by its zlib-inflated / gzip-decoded content
    // and rewind it; a body that is not valid throws ZlibError, one that would
    // decode to more than the answer limit THttpAnswerTooLarge.
    static void InflateStream(std::stringstream& stream);
    static void GUnzipStream(std::stringstream& stream);
    // Sets up one attempt on the client: the header lines to send and, when a
    // "ReplaceHost" line names the URL's host name, the address that name goes
    // to. Returns the URL to send (the host name in it, never the address).
    static std::string PrepareAttempt(THttpClient& http, const std::string& currentUrl, const THeaderLines& lines);
    // The cache-busting parameter every request carries: "rn=" and 0..9999.
    static std::string RandomParam();
    // The certificate rule over a verified chain (leaf first).
    static bool CheckCertificate(STACK_OF(X509) * chain);

    // --- engines
    // Sends the request with attempts (QtyRepeat; -1 means five) and returns the
    // last answer, status 0 when none came. Transport errors are attempts that
    // failed; a corrupt compressed body throws to the caller, and so does an
    // answer larger than the answer limit (THttpAnswerTooLarge), as it comes
    // or once decoded.
    static TResponsePtr DoRequest(T_Request& request, std::stringstream* AContentStream, int QtyRepeat);
    // The plain GET engine: follows 301/302 itself; the trimmed body of a 200,
    // else empty (also for an answer larger than the answer limit).
    static std::string DoRequestSynapse(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders,
                                        TswLogKind ALogKind, int QtyRepeat);

    // --- entry points
    static TResponsePtr ReadResponse(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders = {},
                                     TswLogKind ALogKind = swNoLog, ThtHttpComponentKind AHttpComponentKind = htSBB,
                                     int QtyRepeat = kDefaultRepeat);
    static TResponsePtr ReadResponse(const std::string& AURL, const std::vector<int>& APositiveCode, int ATimeout,
                                     const THeaderLines& AHeaders = {}, int QtyRepeat = kDefaultRepeat);
    static TResponsePtr ReadResponseByPOST(const std::string& AURL, const std::string& ADATA, int ATimeout,
                                           const THeaderLines& AHeaders = {}, int QtyRepeat = kDefaultRepeat);
    static TResponsePtr ReadResponseByPOST(const std::string& AURL, const std::string& ADATA,
                                           const std::vector<int>& APositiveCode, int ATimeout,
                                           const THeaderLines& AHeaders = {}, int QtyRepeat = kDefaultRepeat);
    static TResponsePtr ReadResponseByPOSTSendStream(const std::string& AURL, std::istream& ADATA, int ATimeout,
                                                     const THeaderLines& AHeaders = {},
                                                     int QtyRepeat = kDefaultRepeat);
    static TResponsePtr UploadFile(const std::string& AURL, std::istream& ADATA, int ATimeout,
                                   const THeaderLines& AHeaders = {});
    // The body in a new memory stream that the caller owns.
    static std::unique_ptr<std::stringstream> ReadStream(const std::string& AURL, int ATimeout,
                                                         const THeaderLines& AHeaders = {},
                                                         TswLogKind ALogKind = swNoLog);
    // htSBB: the trimmed body of the last answer whatever its status;
    // htSynapse: what DoRequestSynapse returns.
    static std::string ReadText(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders = {},
                                TswLogKind ALogKind = swNoLog, ThtHttpComponentKind AHttpComponentKind = htSBB,
                                int QtyRepeat = kDefaultRepeat);
    // The body (not trimmed) of the last answer whatever its status.
    static std::string ReadTextByPost(const std::string& AURL, const std::string& AText, int ATimeout,
                                      const THeaderLines& AHeaders = {}, TswLogKind ALogKind = swNoLog);

    // --- download
    // Fetches AURL into AFileName, checks it against the checksum of AURL_crc
    // (or the download server's checksum service), retries, and unpacks into
    // AUnpackPath when one is named, deleting the archive. Blocks the caller,
    // which pumps AMainThread's queue every 100 ms when it is that main thread.
    // With AFrm (and AMainThread) a loading frame covers the window meanwhile.
    // ALinksWithin: the sub-folder of AUnpackPath that the caller moves on
    // its own, whose links must stay inside it (TZipper::SetLinksWithin).
    // Returns the empty string on success, else the Russian failure text.
    static std::string DownloadFile(const std::string& AURL, const std::string& AFileName, IDownloadFrameHost* AFrm,
                                    TuwUpdateKind AUpdate, const std::string& AURL_crc,
                                    const std::string& AFrmCaption, const std::string& AUnpackPath, int QtyRepeat,
                                    IMainThread* AMainThread = nullptr, const std::string& ALinksWithin = "");
    // One attempt's transfer over the given client: up to four GETs until one
    // completes. True when one did, whatever its status (left in the client).
    // ResDescription receives the last transport error. A progress handler
    // that cancels ends the attempt at once (False). The body goes to a
    // temporary file of the transfer's own, which replaces AFileName only when
    // a GET completed (throws std::system_error when it cannot).
    static bool IntDownloadFile(THttpClient& http, const std::string& AURL, const std::string& AFileName,
                                const THttpSizeKnown& AOnHttpProgress, std::string& ResDescription);
    // The same into the caller's temporary file, emptied before each GET and
    // left empty when none completed.
    static bool IntDownloadFile(THttpClient& http, const std::string& AURL, TDownloadPart& APart,
                                const THttpSizeKnown& AOnHttpProgress, std::string& ResDescription);
    // The file's CRC-32 as an unsigned decimal number ("0" when unreadable).
    static std::string FileCrc32Text(const std::string& fileName);

    // --- further functions
    // Brings the program file cfFileName up to the update service's version
    // (AURL its base URL): asks the server's file time and checksum, fetches
    // the file into "<name>_tmp" beside the program with a loading frame over
    // AFrm, checks it, puts it in place and starts a command file that
    // restarts the new program once this process has ended; then ends the
    // process with exit code 0. One update of a file at a time: another copy's
    // update under way is waited for (UpdateLockWaitMs), then the file is
    // looked at again. False (logged) when no update is needed, the other
    // copy's update outlasted the wait, or the version answer is missing or
    // unreadable; throws std::runtime_error with a Russian text when the
    // update failed.
    static bool UpdateApplVerWithProgress(const std::string& AURL, const std::string& cfFileName,
                                          IDownloadFrameHost* rfFrm, IMainThread* AMainThread = nullptr);
    // Fetches cfFileURL into cfFileName with a loading frame over rfFrm. True
    // once a 2xx answer is in place; throws std::runtime_error with
    // "Файл не закачался " and the reason otherwise (nothing is put in place).
    static bool DownloadFileFromVok(const std::string& cfFileURL, const std::string& cfFileName,
                                    IDownloadFrameHost* rfFrm, IMainThread* AMainThread = nullptr);
    // Fetches WebPath + FileName into the program folder when the file there
    // is missing or not larger than IncorrectFileSize bytes. False when there
    // was nothing to do; else whether the exchange completed, whatever its
    // status, and a file that came could be put in place.
    static bool NeedWebFile(const std::string& FileName, const std::string& WebPath, int64_t IncorrectFileSize);
    // Fetches WebUrl into FileName (relative: in the program folder); whether
    // the exchange completed, whatever its status, and a file that came could
    // be put in place.
    static bool NeedWebFileSimple(const std::string& FileName, const std::string& WebUrl);
    // One HEAD request: answered, and not with 404.
    static bool CheckMediaFile(const std::string& AURL);
    // Answered with 200, 301-309 or 403, in at most AAttemptsMax + 1 attempts.
    static bool IsWebsiteAccessible(const std::string& AURL, int ATimeout, const THeaderLines& AHeaders,
                                    TswLogKind ALogKind, int AAttemptsMax);
    // Creates a task through the portal's task service: its answer, or the
    // empty string after six attempts.
    static std::string MakeTaskInBitrix(const std::string& cfTitle, const std::string& cfDescription,
                                        const std::string& cfDescription_bbcode, const std::string& to_chat_id);
    // Posts the text to a portal URL; True once the answer is "success".
    static bool SendInBitrix(const std::string& url, const std::string& s);

private:
    // Sets up attempt n of a request for url on the client, as PrepareAttempt
    // does, after the host lookup: cached on the first attempt, fresh on the
    // third, always from url itself so the host name is never lost to an
    // address; the replacement found (replaceHost) holds for later attempts.
    // currentUrl is the URL after the lookup; returns the URL to send.
    static std::string PrepareLookedUpAttempt(THttpClient& http, const std::string& url, int attempt,
                                              THeaderLines lines, std::string& currentUrl, std::string& replaceHost);
};

// The text after the last "/": empty when the URL ends with "/", the whole
// text when it has none.
std::string GetFileNameFromURL(const std::string& URL);
