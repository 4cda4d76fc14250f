/*
 * Runs one blocking libcurl transfer per call and turns its outcome into a status with a message.
 * UrlTransfer makes a fresh handle, has SetOptions configure it, and during the perform call
 * libcurl calls back into WriteData and TransferInfo, which record in the shared TTransferState
 * why they stopped. StatusOf then reads that state together with the library's code, since one
 * code can have several causes. A counted start-up has to succeed before a transfer can run; the
 * count and the ready flag are shared by all threads under one lock.
 */
#include "platform/net/url_transfer.h"

#include <curl/curl.h>

#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace {

std::mutex StartupLock;
int32_t StartupCount = 0;
bool LibraryReady = false;

// Lives on UrlTransfer's stack for one transfer. The callbacks get its address as their user
// pointer and write the flags; StatusOf reads them once the perform call has returned.
struct TTransferState {
    const TUrlTransferRequest* Request = nullptr;
    CURL* Handle = nullptr;
    int64_t Received = 0;
    bool OverCap = false;
    bool ReceiverRefused = false;
    // Set for an https address: every place the transfer is led to must be
    // https as well.
    bool SecureOnly = false;
    bool Downgraded = false;
    // An exception of the caller's callbacks waits here: it must not cross
    // the library's C frames, and is raised again once the transfer ended.
    std::exception_ptr Raised;
};

// Folds a failed query and the library's own negative "unknown" into -1, so callers need to test
// for one value only.
int64_t AnnouncedLength(CURL* Handle)
{
    curl_off_t Length = -1;
    if (curl_easy_getinfo(Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Length) != CURLE_OK)
        return -1;
    return Length < 0 ? -1 : int64_t(Length);
}

bool StartsWithNoCase(const char* Text, const char* Prefix)
{
    for (; *Prefix != 0; ++Text, ++Prefix)
        if (*Text == 0 || std::tolower(static_cast<unsigned char>(*Text)) != *Prefix)
            return false;
    return true;
}

// A second guard beside the redirect protocols: the bytes of an https
// transfer are taken only while its current address is https.
bool LedAwayFromHttps(TTransferState& State)
{
    if (!State.SecureOnly)
        return false;
    // The string belongs to the handle and must not be freed here.
    char* Effective = nullptr;
    if (curl_easy_getinfo(State.Handle, CURLINFO_EFFECTIVE_URL, &Effective) == CURLE_OK && Effective != nullptr &&
        StartsWithNoCase(Effective, "https:"))
        return false;
    // An address that cannot be read counts as a downgrade too, so doubt ends the transfer.
    State.Downgraded = true;
    return true;
}

// Any return value other than the number of bytes offered makes libcurl end the transfer with
// CURLE_WRITE_ERROR; the flag set beforehand tells StatusOf which refusal it was. The cap test
// subtracts instead of adding, so the sum cannot overflow: with MaxSize 100 and 90 received, a
// piece of 10 passes and one of 11 is refused.
size_t WriteData(char* Data, size_t Size, size_t Count, void* User)
{
    auto& State = *static_cast<TTransferState*>(User);
    const size_t Bytes = Size * Count;
    if (LedAwayFromHttps(State))
        return 0;
    // A body without announced length (chunked, ftp without SIZE) is held to
    // the cap here; an announced one was refused before its first byte.
    if (int64_t(Bytes) > State.Request->MaxSize - State.Received) {
        State.OverCap = true;
        return 0;
    }
    // Counted before the receiver is asked, so a piece it refuses is still part of Received.
    State.Received += int64_t(Bytes);
    if (!State.Request->OnData)
        return Bytes;
    try {
        if (State.Request->OnData(Data, Bytes, AnnouncedLength(State.Handle)))
            return Bytes;
    } catch (...) {
        // Control falls through to the refusal below, which ends the transfer; UrlTransfer raises
        // the exception before any status is worked out.
        State.Raised = std::current_exception();
    }
    State.ReceiverRefused = true;
    return 0;
}

// A nonzero answer makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which StatusOf reports as
// Stopped. The progress figures are ignored; the call serves only as a regular chance to ask.
int TransferInfo(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& State = *static_cast<TTransferState*>(User);
    if (!State.Request->StopRequested)
        return 0;
    try {
        return State.Request->StopRequested() ? 1 : 0;
    } catch (...) {
        State.Raised = std::current_exception();
        return 1;
    }
}

long RedirectCount(CURL* Handle)
{
    long Count = 0;
    return curl_easy_getinfo(Handle, CURLINFO_REDIRECT_COUNT, &Count) == CURLE_OK ? Count : 0;
}

// The whole time the transfer took, in seconds.
double ElapsedSeconds(CURL* Handle)
{
    // The library counts in microseconds: 2500000 gives 2.5.
    curl_off_t Micro = 0;
    return curl_easy_getinfo(Handle, CURLINFO_TOTAL_TIME_T, &Micro) == CURLE_OK ? double(Micro) / 1e6 : 0.0;
}

// Downgraded is tested before the code, because the refusal in WriteData reaches this point as a
// plain CURLE_WRITE_ERROR and would otherwise be reported as Failed.
TUrlTransferStatus StatusOf(CURLcode Code, const TTransferState& State)
{
    if (State.Downgraded)
        return TUrlTransferStatus::Downgrade;
    switch (Code) {
    case CURLE_OK:
        return TUrlTransferStatus::Done;
    case CURLE_URL_MALFORMAT:
        return TUrlTransferStatus::BadAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return TUrlTransferStatus::ConnectFailed;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return TUrlTransferStatus::Denied;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return TUrlTransferStatus::NotFound;
    case CURLE_OPERATION_TIMEDOUT:
        // The connect, stall and total limits all end in this one code, so elapsed time and bytes
        // tell them apart. With a total of 120 s, an end at 120 s is TimedOut; a stall ending at
        // 75 s is Incomplete if bytes had come, ConnectFailed if none had.
        if (State.Request->TotalSeconds > 0 && ElapsedSeconds(State.Handle) >= State.Request->TotalSeconds)
            return TUrlTransferStatus::TimedOut;
        return State.Received > 0 ? TUrlTransferStatus::Incomplete : TUrlTransferStatus::ConnectFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Only a redirect can lead an accepted address to a refused scheme.
        if (State.SecureOnly && RedirectCount(State.Handle) > 0)
            return TUrlTransferStatus::Downgrade;
        return TUrlTransferStatus::BadAddress;
    case CURLE_HTTP_RETURNED_ERROR:
        return TUrlTransferStatus::HttpError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return TUrlTransferStatus::Certificate;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return TUrlTransferStatus::Incomplete;
    case CURLE_FILESIZE_EXCEEDED:
        return TUrlTransferStatus::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return TUrlTransferStatus::Stopped;
    case CURLE_WRITE_ERROR:
        if (State.OverCap)
            return TUrlTransferStatus::TooLarge;
        return State.ReceiverRefused ? TUrlTransferStatus::Refused : TUrlTransferStatus::Failed;
    default:
        return TUrlTransferStatus::Failed;
    }
}

struct TCurlDeleter {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};

// Gives the transfer its settings, checking each: the first the library
// refuses is kept, and the later ones are not tried.
class TOptionSetter {
public:
    explicit TOptionSetter(CURL* Handle) : FHandle(Handle) {}

    // The value goes through a C variadic call, so T must be exactly the type the option reads:
    // long for numbers and switches, curl_off_t for the _LARGE ones. Hence the 1L literals and the
    // casts in SetOptions.
    template <typename T>
    void operator()(CURLoption Option, const char* Name, T Value)
    {
        if (FRefused != nullptr)
            return;
        const CURLcode Code = curl_easy_setopt(FHandle, Option, Value);
        if (Code != CURLE_OK) {
            // Only the pointer is kept, so Name must outlive the setter; QUIRE_SET passes a string
            // literal.
            FRefused = Name;
            FCode = Code;
        }
    }
    // Empty while every setting was taken.
    std::string Refusal() const
    {
        return FRefused == nullptr ? std::string()
                                   : std::string(FRefused) + " refused: " + curl_easy_strerror(FCode);
    }

private:
    CURL* FHandle;
    const char* FRefused = nullptr;
    CURLcode FCode = CURLE_OK;
};

// The option's name goes with it into a refusal.
#define QUIRE_SET(Option, Value) Set(Option, #Option, Value)

void SetOptions(TOptionSetter& Set, const TUrlTransferRequest& Request, TTransferState& State, char* ErrorText)
{
    QUIRE_SET(CURLOPT_ERRORBUFFER, ErrorText);
    QUIRE_SET(CURLOPT_URL, Request.Url.c_str());
    QUIRE_SET(CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    QUIRE_SET(CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect ends the transfer, and StatusOf reports it as Failed through its default
    // case.
    QUIRE_SET(CURLOPT_MAXREDIRS, 5L);
    // Ftp is accepted as a starting address but not as the target of a redirect.
    QUIRE_SET(CURLOPT_REDIR_PROTOCOLS_STR, State.SecureOnly ? "https" : "http,https");
    // Keeps the library from using signals for its timeouts, which would be unsafe in a program
    // with several threads.
    QUIRE_SET(CURLOPT_NOSIGNAL, 1L);
    QUIRE_SET(CURLOPT_FAILONERROR, 1L);
    QUIRE_SET(CURLOPT_CONNECTTIMEOUT, long(Request.ConnectSeconds));
    // Together with the next setting: less than 1 byte per second over StallSeconds counts as a
    // stall.
    QUIRE_SET(CURLOPT_LOW_SPEED_LIMIT, 1L);
    QUIRE_SET(CURLOPT_LOW_SPEED_TIME, long(Request.StallSeconds));
    QUIRE_SET(CURLOPT_TIMEOUT, long(Request.TotalSeconds));
    QUIRE_SET(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Request.MaxSize));
    if (!Request.UserAgent.empty())
        QUIRE_SET(CURLOPT_USERAGENT, Request.UserAgent.c_str());
    if (!Request.User.empty() || !Request.Password.empty()) {
        QUIRE_SET(CURLOPT_USERNAME, Request.User.c_str());
        QUIRE_SET(CURLOPT_PASSWORD, Request.Password.c_str());
    }
    // An empty proxy switches off the environment's proxy variables too.
    QUIRE_SET(CURLOPT_PROXY, Request.Proxy.c_str());
    if (!Request.Proxy.empty() && (!Request.ProxyUser.empty() || !Request.ProxyPassword.empty())) {
        QUIRE_SET(CURLOPT_PROXYUSERNAME, Request.ProxyUser.c_str());
        QUIRE_SET(CURLOPT_PROXYPASSWORD, Request.ProxyPassword.c_str());
    }
    QUIRE_SET(CURLOPT_SSL_VERIFYPEER, Request.VerifyCertificates ? 1L : 0L);
    // 2 demands that the certificate names the host; checking the peer alone would accept a valid
    // certificate issued for another one.
    QUIRE_SET(CURLOPT_SSL_VERIFYHOST, Request.VerifyCertificates ? 2L : 0L);
    QUIRE_SET(CURLOPT_WRITEFUNCTION, WriteData);
    QUIRE_SET(CURLOPT_WRITEDATA, &State);
    // Without this the library does not call TransferInfo, and StopRequested would go unasked.
    QUIRE_SET(CURLOPT_NOPROGRESS, 0L);
    QUIRE_SET(CURLOPT_XFERINFOFUNCTION, TransferInfo);
    QUIRE_SET(CURLOPT_XFERINFODATA, &State);
}

#undef QUIRE_SET

}  // namespace

bool UrlTransferStartup()
{
    const std::lock_guard<std::mutex> Guard(StartupLock);
    // The count rises even when initialisation fails, so each call needs its clean-up. A failure
    // is not retried until the count is back at 0.
    if (StartupCount++ == 0)
        LibraryReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return LibraryReady;
}

void UrlTransferCleanup()
{
    const std::lock_guard<std::mutex> Guard(StartupLock);
    if (StartupCount == 0)
        return;
    // Global clean-up runs only after a successful initialisation; the caller must have ended its
    // transfers by then.
    if (--StartupCount == 0 && LibraryReady) {
        curl_global_cleanup();
        LibraryReady = false;
    }
}

bool UrlTransferAvailable()
{
    const std::lock_guard<std::mutex> Guard(StartupLock);
    return LibraryReady;
}

TUrlTransferResult UrlTransfer(const TUrlTransferRequest& Request)
{
    TUrlTransferResult Result;
    if (!UrlTransferAvailable()) {
        Result.Status = TUrlTransferStatus::Unavailable;
        Result.Message = "no internet library";
        return Result;
    }
    std::unique_ptr<CURL, TCurlDeleter> Handle(curl_easy_init());
    if (!Handle) {
        Result.Status = TUrlTransferStatus::Unavailable;
        Result.Message = "the internet library could not start a transfer";
        return Result;
    }
    CURL* H = Handle.get();
    TTransferState State;
    State.Request = &Request;
    State.Handle = H;
    char ErrorText[CURL_ERROR_SIZE] = {};

    // Must come before SetOptions, which picks the redirect protocols by it.
    State.SecureOnly = StartsWithNoCase(Request.Url.c_str(), "https:");
    TOptionSetter Set(H);
    SetOptions(Set, Request, State, ErrorText);
    if (const std::string Refusal = Set.Refusal(); !Refusal.empty()) {
        Result.Status = TUrlTransferStatus::OptionRefused;
        Result.Message = Refusal;
        return Result;
    }

    const CURLcode Code = curl_easy_perform(H);
    // Safe to raise here, as the library's frames are gone; unwinding releases the handle and
    // closes its connection.
    if (State.Raised)
        std::rethrow_exception(State.Raised);

    long ResponseCode = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &ResponseCode);
    char* ContentType = nullptr;
    curl_easy_getinfo(H, CURLINFO_CONTENT_TYPE, &ContentType);
    Result.ResponseCode = int32_t(ResponseCode);
    // Copied now, because the library's string goes away with the handle.
    Result.ContentType = ContentType != nullptr ? ContentType : "";
    Result.Received = State.Received;
    Result.AnnouncedLength = AnnouncedLength(H);
    Result.Status = StatusOf(Code, State);
    // SetOptions asks for no content decoding, so both figures count bytes as sent: 900 received
    // of 1000 announced turns Done into Incomplete.
    if (Result.Status == TUrlTransferStatus::Done && Result.AnnouncedLength >= 0 &&
        Result.Received != Result.AnnouncedLength) {
        // The library takes a body cut short as complete in some cases
        // (a server that closes early without saying so): the length decides.
        Result.Status = TUrlTransferStatus::Incomplete;
        Result.Message = "received " + std::to_string(Result.Received) + " of " +
                         std::to_string(Result.AnnouncedLength) + " bytes";
    } else if (Result.Status != TUrlTransferStatus::Done) {
        if (Result.Status == TUrlTransferStatus::TooLarge)
            Result.Message = "larger than " + std::to_string(Request.MaxSize) + " bytes";
        else if (Result.Status == TUrlTransferStatus::TimedOut)
            Result.Message = "not done within " + std::to_string(Request.TotalSeconds) + " s";
        else if (Result.Status == TUrlTransferStatus::Downgrade)
            Result.Message = "redirected from https to an address that is not https";
        else if (Result.Status == TUrlTransferStatus::HttpError)
            Result.Message = "status " + std::to_string(Result.ResponseCode);
        else
            Result.Message = ErrorText[0] != 0 ? ErrorText : curl_easy_strerror(Code);
    }
    return Result;
}
